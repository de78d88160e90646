// The engine as the DOS build has it -- 16-bit counts, 24 KiB buffers,
// the string-instruction form on its C++ stand-ins -- on the host, over the memory-backed system part:
// the table of cases, and the faults that DOSBox cannot produce: failed
// writes, failed reads, an endless input, and the unbuffered output to a
// device.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "platform/engine/stream.h"
#include "support/cases.h"
#include "support/models.h"
#include "support/fake_system.h"
#include "support/programs.h"

namespace {

using test::fake;

// Offsets such as 700 and 5000 below lie inside one 24576-byte buffer, and the endless-input test
// takes BUFFER_SIZE as its limit on reading ahead. A build with other settings stops here at
// compile time.
static_assert(platform::COMPACT && platform::BUFFER_SIZE == 24576 && sizeof(platform::Size) == 2,
              "these tests are of the engine as the DOS build has it");

// A run as the start-up code makes it, over the fake as `setup` leaves it.
template <typename Setup>
int run(const test::Program& program, const std::string& input, Setup setup) {
    // The whole fake is replaced first, so that faults, counts and output of an earlier run cannot
    // reach this one. What the run leaves in it stays for the caller's checks until the next call.
    fake = {};
    fake.input = input;
    setup(fake);
    char name[] = "PROGRAM";
    char* argv[] = {name, nullptr};
    return platform::run(program.name, program.main_routine, 1, argv);
}

int run(const test::Program& program, const std::string& input) {
    return run(program, input, [](test::FakeSystem&) {});
}

// Puts a CR before each LF without looking at what precedes it: "a\n" becomes "a\r\n", but "a\r\n"
// would become "a\r\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// For cutlead and "read" this gives "cutlead: read error: ", the fake's text for the code, and CR
// LF. The tests compare it with the whole of the diagnostics, so a second line would fail them
// too.
std::string diagnostic(const test::Program& program, const char* what, test::ErrorCode error) {
    return std::string(program.name) + ": " + what + " error: " + test::fake_error_text(error) + "\r\n";
}

TEST(DosLayer, TableOfCases) {
    for (const test::Case& row : test::read_cases(CASES_PATH)) {
        // Reads of one byte part every pair, such as CR LF or the opening of a comment, and reads
        // of three move the seams. The expected output is the same for all three sizes.
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{3}, std::size_t{512}}) {
            SCOPED_TRACE(row.program + " / " + row.name + ", reads of " + std::to_string(read_size));
            const int status = run(test::program_named(row.program), row.input,
                                   [read_size](test::FakeSystem& s) { s.reads = {{read_size}}; });
            EXPECT_EQ(row.status, status);
            EXPECT_EQ(crlf(row.expected), fake.output);
            // A refused input says why, in one line.
            if (row.status == 0) {
                EXPECT_TRUE(model::notes_agree(row.program, row.input, fake.diagnostics, "\r\n", read_size == 512))
                    << fake.diagnostics;
            } else {
                EXPECT_EQ(0u, fake.diagnostics.find(row.program + ": "));
                // The first CR LF has to be the last two bytes, which makes it a single line.
                // Empty diagnostics fail here as well, because size() - 2 then wraps to npos - 1
                // while find gives npos.
                EXPECT_EQ(fake.diagnostics.size() - 2, fake.diagnostics.find("\r\n"));
            }
        }
    }
}

TEST(DosLayer, FailedReadEndsTheRunAsTheEndOfInputWould) {
    const std::string input = "0123456789abcdefgh  \n  /* a */ b/\n0123456789abcdefghijk mid-line";
    for (const test::Program& program : test::PROGRAMS) {
        // The input is 64 bytes long. The cuts fall before the first byte, at 30 just past the
        // comment in the second line, and at 59 after "mid", inside a line that has no end.
        for (const std::size_t good : {std::size_t{0}, std::size_t{30}, input.size() - 5}) {
            SCOPED_TRACE(std::string(program.name) + " after " + std::to_string(good));
            EXPECT_EQ(0, run(program, input.substr(0, good)));
            // A copy, since the next run resets the fake.
            const std::string at_end = fake.output;
            EXPECT_EQ(1, run(program, input, [good](test::FakeSystem& s) {
                          s.fail_reads_at = good;
                          s.read_error = 0x1E;
                      }));
            EXPECT_EQ(at_end, fake.output);
            EXPECT_EQ(diagnostic(program, "read", 0x1E), fake.diagnostics);
        }
    }
}

TEST(DosLayer, WriteFaults) {
    std::string input;
    // 200 lines of 33 bytes make 6600 bytes, enough for each program's output to get past offset
    // 700. A shorter output would not meet the fault, and the run would end with 0.
    for (int i = 0; i < 200; ++i) input += "0123456789abcdefghij /* c */ y  \n";
    for (const test::Program& program : test::PROGRAMS) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{700}}) {
            SCOPED_TRACE(std::string(program.name) + " failing at " + std::to_string(at));
            EXPECT_EQ(1, run(program, input, [at](test::FakeSystem& s) {
                          s.fail_writes_at = at;
                          s.write_error = 0x05;
                      }));
            EXPECT_EQ(diagnostic(program, "write", 0x05), fake.diagnostics);
            // Nothing is written after the first failure.
            EXPECT_EQ(0u, fake.writes_after_failure);
            EXPECT_EQ(at, fake.output.size());
        }
    }
}

TEST(DosLayer, FailedWriteEndsAnEndlessInput) {
    for (const test::Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        const int status = run(program, "0123456789abcdefghij /* c */ y  \n", [](test::FakeSystem& s) {
            s.endless = true;
            s.reads = {{512}};
            s.fail_writes_at = 5000;
            s.write_error = 0x27;
        });
        EXPECT_EQ(1, status);
        EXPECT_EQ(diagnostic(program, "write", 0x27), fake.diagnostics);
        // An ASSERT, because the optional is dereferenced below.
        ASSERT_TRUE(fake.read_at_write_failure.has_value());
        // Staying under the cap shows that the failed write ended the run, not the fake's limit on
        // its input.
        EXPECT_LT(fake.bytes_read, test::ENDLESS_INPUT_CAP);
        // At most what was already buffered is read past the failure.
        EXPECT_LE(fake.bytes_read - *fake.read_at_write_failure, platform::BUFFER_SIZE);
    }
}

TEST(DosLayer, OutputToADeviceIsUnbuffered) {
    // Each line reaches the screen as it is written: a write per line.
    const std::string input = "0123456789abcdefgone\n0123456789abcdefgtwo\n0123456789abcdefgthree\n";
    for (const bool device : {false, true}) {
        EXPECT_EQ(0, run(test::program_named("cutlead"), input,
                         [device](test::FakeSystem& s) { s.output_terminal = device; }));
        EXPECT_EQ("one\r\ntwo\r\nthree\r\n", fake.output);
        EXPECT_EQ(device ? 3u : 1u, fake.write_calls) << (device ? "a device" : "a file");
    }
}

TEST(DosLayer, CtrlZEndsTheInputAndNothingMoreIsRead) {
    // The first read of 6 bytes ends exactly at the Ctrl-Z. The literal is split after it because
    // "c" is a hex digit and would be taken into the escape.
    EXPECT_EQ(0, run(test::program_named("trimtail"), "a \r\nb\x1a" "c\n" + std::string(2000, 'x'),
                     [](test::FakeSystem& s) { s.reads = {{6}}; }));
    EXPECT_EQ("a\r\nb\r\n", fake.output);
    EXPECT_EQ(1u, fake.read_calls);  // the Ctrl-Z came in the first
}

TEST(DosLayer, InputEndingAtCtrlZIsLeftJustPastIt) {
    const std::string input = "part one\r\n\x1apart two\r\n";
    for (const std::size_t read_size : {std::size_t{4}, std::size_t{512}}) {
        EXPECT_EQ(0, run(test::program_named("trimtail"), input,
                         [read_size](test::FakeSystem& s) { s.reads = {{read_size}}; }));
        // The Ctrl-Z is at offset 10, so the position must be 11. Reads of 4 have taken 12 bytes
        // by then and a read of 512 all 21, so the surplus has to be given back.
        EXPECT_EQ(input.find('\x1a') + 1, fake.input_pos) << "reads of " << read_size;
    }
}

TEST(DosLayer, OnlyTheFirstFailureIsReported) {
    // The first read takes the 21 bytes of the first line, and the read fault at 25 lies where the
    // input ends. "one\r\n" fills the 5 bytes that can be written, so a later write can fail too
    // without adding a line.
    EXPECT_EQ(1, run(test::program_named("cutlead"), "0123456789abcdefgone\npart", [](test::FakeSystem& s) {
        s.reads = {{21}};
        s.fail_reads_at = 25;
        s.read_error = 0x1E;
        s.fail_writes_at = 5;
        s.write_error = 0x27;
    }));
    EXPECT_EQ(diagnostic(test::program_named("cutlead"), "read", 0x1E), fake.diagnostics);
}

// The notes the pages promise on DOS, each where handle 2 cannot take it
// (a full disk behind a redirection, say): the output is the same, and
// the errorlevel is 1.
TEST(DosLayer, NoteThatCannotBeWrittenFailsTheRun) {
    const struct {
        const char* program;
        std::string input;
        std::string output;
    } rows[] = {
        {"trimtail", std::string(1000, 'x') + "\r\n", std::string(998, 'x') + "\r\n"},
        {"uncomment", "a /* never closed\r\n", "a "},
        {"trimtail", "a\r\n\x1atext\r\n", "a\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " / " + row.input.substr(0, 20));
        EXPECT_EQ(0, run(test::program_named(row.program), row.input));
        EXPECT_NE("", fake.diagnostics);
        EXPECT_EQ(1, run(test::program_named(row.program), row.input, [](test::FakeSystem& s) {
                      s.diagnostic_writes = {test::fail_with(0x1D)};
                  }));
        EXPECT_EQ(row.output, fake.output);
    }
}

}  // namespace
