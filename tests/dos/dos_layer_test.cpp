// The DOS layer on the host, over scripted INT 21h services: the table of
// cases through its 512-byte streams, and the faults that DOSBox cannot
// produce -- failed and short writes, failed reads, an endless input -- and
// the unbuffered output to a device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cutlead/cutlead.h"
#include "dos/int21_script.h"
#include "platform/dos/dos.h"
#include "support/cases.h"
#include "trimtail/trimtail.h"
#include "uncomment/uncomment.h"

namespace {

using dos_script::script;

struct Program {
    const char* name;
    platform::MainRoutine main_routine;
};

const Program PROGRAMS[] = {
    {"trimtail", trimtail::main_routine},
    {"cutlead", cutlead::main_routine},
    {"uncomment", uncomment::main_routine},
};

const Program& program_named(const std::string& name) {
    for (const Program& program : PROGRAMS)
        if (name == program.name) return program;
    throw std::invalid_argument(name);
}

// A run as the start-up code makes it, over the script set up by `setup`.
template <typename Setup>
int run(const Program& program, const std::string& input, Setup setup) {
    script = {};
    script.input = input;
    setup(script);
    return platform::run(program.name, program.main_routine);
}

int run(const Program& program, const std::string& input) {
    return run(program, input, [](dos_script::Script&) {});
}

std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(DosLayer, TableOfCases) {
    for (const test::Case& row : test::read_cases(CASES_PATH)) {
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{3}, std::size_t{512}}) {
            SCOPED_TRACE(row.program + " / " + row.name + ", reads of " + std::to_string(read_size));
            const int status = run(program_named(row.program), row.input,
                                   [read_size](dos_script::Script& s) { s.read_size = read_size; });
            EXPECT_EQ(row.status, status);
            EXPECT_EQ(crlf(row.expected), script.output);
            EXPECT_EQ("", script.diagnostics);
        }
    }
}

TEST(DosLayer, FailedReadEndsTheRunAsTheEndOfInputWould) {
    const std::string input = "0123456789abcdefgh  \n  /* a */ b/\n0123456789abcdefghijk mid-line";
    for (const Program& program : PROGRAMS) {
        for (const std::size_t good : {std::size_t{0}, std::size_t{30}, input.size() - 5}) {
            SCOPED_TRACE(std::string(program.name) + " after " + std::to_string(good));
            EXPECT_EQ(0, run(program, input.substr(0, good)));
            const std::string at_end = script.output;
            EXPECT_EQ(1, run(program, input, [good](dos_script::Script& s) { s.fail_reads_at = good; }));
            EXPECT_EQ(at_end, script.output);
            EXPECT_EQ(std::string(program.name) + ": read error: read fault\r\n", script.diagnostics);
        }
    }
}

TEST(DosLayer, WriteFaults) {
    struct Fault {
        const char* name;
        void (*setup)(dos_script::Script&);
        const char* diagnostic;
    };
    const Fault faults[] = {
        {"short_write_is_a_full_disk", [](dos_script::Script& s) { s.output_room = 700; }, "write error: disk full"},
        {"failed_write", [](dos_script::Script& s) { s.fail_writes_at = 700; }, "write error: access denied"},
        {"write_protected", [](dos_script::Script& s) { s.fail_writes_at = 0, s.write_error = 0x13; },
         "write error: write protected"},
        {"unknown_code", [](dos_script::Script& s) { s.fail_writes_at = 0, s.write_error = 0x99; },
         "write error: failure"},
    };
    std::string input;
    for (int i = 0; i < 200; ++i) input += "0123456789abcdefghij /* c */ y  \n";
    for (const Program& program : PROGRAMS) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(program.name) + " / " + fault.name);
            EXPECT_EQ(1, run(program, input, fault.setup));
            EXPECT_EQ(std::string(program.name) + ": " + fault.diagnostic + "\r\n", script.diagnostics);
            // Nothing is written after the first failure.
            EXPECT_EQ(0u, script.writes_after_failure);
            EXPECT_LE(script.output.size(), 700u + platform::dos::BUFFER_SIZE);
        }
    }
}

TEST(DosLayer, FailedWriteEndsAnEndlessInput) {
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        const int status = run(program, "0123456789abcdefghij /* c */ y  \n", [](dos_script::Script& s) {
            s.endless = true;
            s.output_room = 5000;
        });
        EXPECT_EQ(1, status);
        EXPECT_EQ(std::string(program.name) + ": write error: disk full\r\n", script.diagnostics);
        ASSERT_NE(dos_script::NEVER, script.read_at_write_failure);
        EXPECT_LT(script.bytes_read, dos_script::ENDLESS_CAP);
        // At most what was already buffered is read past the failure.
        EXPECT_LE(script.bytes_read - script.read_at_write_failure, platform::dos::BUFFER_SIZE);
    }
}

TEST(DosLayer, OutputToADeviceIsUnbuffered) {
    // Each line reaches the screen as it is written: a write per line for
    // trimtail and cutlead, per run of text for uncomment.
    const std::string input = "0123456789abcdefgone\n0123456789abcdefgtwo\n0123456789abcdefgthree\n";
    for (const std::uint16_t info : {std::uint16_t{0}, std::uint16_t{0x80 | 0x03}}) {
        EXPECT_EQ(0, run(PROGRAMS[1], input, [info](dos_script::Script& s) { s.output_info = info; }));
        EXPECT_EQ("one\r\ntwo\r\nthree\r\n", script.output);
        EXPECT_EQ(info == 0 ? 1u : 3u, script.write_calls) << "device info " << info;
    }
}

TEST(DosLayer, CtrlZEndsTheInputAndNothingMoreIsRead) {
    EXPECT_EQ(0, run(PROGRAMS[0], "a \r\nb\x1a" "c\n" + std::string(2000, 'x'),
                     [](dos_script::Script& s) { s.read_size = 6; }));
    EXPECT_EQ("a\r\nb\r\n", script.output);
    EXPECT_EQ(1u, script.read_calls);  // the Ctrl-Z came in the first
}

}  // namespace
