// The three programs end to end: a table of cases each, run both as the
// built program and in-process over reads of one and three bytes, and a
// table of I/O faults that every program must meet the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/run.h"
#include "platform/engine/stream.h"
#include "support/bytes.h"
#include "support/cases.h"
#include "support/fake_system.h"
#include "support/models.h"
#include "support/programs.h"
#include "support/run_program.h"

namespace {

using test::repeat;

using test::Program;

const Program& TRIMTAIL = test::program_named("trimtail");
const Program& CUTLEAD = test::program_named("cutlead");
const Program& UNCOMMENT = test::program_named("uncomment");

// Every case of the table of end-to-end cases, run as the built program
// and in-process over reads of one and three bytes.
TEST(Programs, TableOfCases) {
    const std::vector<test::Case> cases = test::read_cases(CASES_PATH);
    ASSERT_FALSE(cases.empty());
    for (const test::Case& row : cases) {
        SCOPED_TRACE(row.program + " / " + row.name);
        const Program* program = &test::program_named(row.program);
        const std::string expected = platform::DOS_TEXT_MODE || !row.untranslated
                                         ? test::text_mode_output(row.expected)
                                         : *row.untranslated;

        const test::Result run = test::run_program(program->path, row.input);
        EXPECT_EQ(row.status, run.status);
        // A refused input says why, in one line; a run that leaves input
        // out says what, each note a line.
        if (row.status == 0) {
            EXPECT_TRUE(model::notes_agree(row.program, row.input, run.error)) << run.error;
        } else {
            EXPECT_EQ(0u, run.error.find(row.program + ": ")) << run.error;
            EXPECT_EQ(run.error.size() - 1, run.error.find('\n')) << run.error;
        }
        EXPECT_BYTES_EQ(expected, run.output);

        // Read boundaries inside every pair of bytes, short writes, and
        // EINTR on both sides.
        for (const std::size_t read_size : {1u, 3u}) {
            test::MemoryStreams streams(row.input, {{read_size}, test::INTERRUPTED},
                                        {{5}, test::INTERRUPTED, {1}});
            EXPECT_EQ(row.status, streams.finish(program->main_routine()));
            EXPECT_BYTES_EQ(expected, streams.output()) << "reads of " << read_size;
        }
    }
}

TEST(Programs, TableParsesItsEscapesAndGenerators) {
    EXPECT_BYTES_EQ(std::string("a\0b\x1a\xff\"\\\r\n\t\f\v", 12), test::parse_bytes(R"("a\0b\x1a\xff\"\\\r\n\t\f\v")"));
    EXPECT_EQ("xyxyxy!", test::parse_bytes(R"(repeat(3, "xy") "!")"));
    EXPECT_EQ("|", test::parse_bytes(R"("|")"));
    EXPECT_THROW((void)test::parse_bytes(R"("\x1")"), std::runtime_error);
    EXPECT_THROW((void)test::parse_bytes(R"("open)"), std::runtime_error);
    EXPECT_THROW((void)test::parse_bytes("lines(2)"), std::runtime_error);
}

// The command line is still ignored, but not silently: one line says so,
// and nothing else changes.
TEST(Programs, ArgumentsAreIgnoredWithANote) {
    for (const Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        const std::string input = "0123456789abcdefgh /* c */ \n";
        const test::Result quiet = test::run_program(program.path, input);
        const test::Result run = test::run_program(program.path, input, {.arguments = {"notes.txt", "-x"}});
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(std::string(program.name) + ": arguments are ignored; reading standard input\n", run.error);
        EXPECT_BYTES_EQ(quiet.output, run.output);
        EXPECT_EQ("", quiet.error);
    }
}

// A note that standard error cannot take is a failed write: the output is
// the same, and the status is 1, as coreutils' programs end when standard
// error fails. A run with nothing to say is not touched by it.
TEST(IoFaults, NoteThatCannotBeWrittenFailsTheRun) {
    struct Row {
        const char* name;
        Program program;
        std::string input;
        std::vector<std::string> arguments;
        bool says = true;
    };
    const Row rows[] = {
        {"ctrl_z_with_text_after_it", TRIMTAIL, "a\n\x1atext\n", {}, platform::DOS_TEXT_MODE},
        {"cut_lines", TRIMTAIL, repeat(1200, 'x') + "\nb\n", {}},
        {"open_comment", UNCOMMENT, "a /* never closed\n", {}},
        {"arguments_ignored", CUTLEAD, "0123456789abcdefgh\n", {"notes.txt"}},
        {"nothing_to_say", CUTLEAD, "0123456789abcdefgh\n", {}, false},
    };
    for (const Row& row : rows) {
        const test::Result said = test::run_program(row.program.path, row.input, {.arguments = row.arguments});
        ASSERT_EQ(0, said.status) << row.name;
        ASSERT_EQ(row.says, !said.error.empty()) << row.name;
        for (const test::Errors errors : {test::Errors::DevFull, test::Errors::Closed}) {
            SCOPED_TRACE(std::string(row.name) + (errors == test::Errors::DevFull ? ", 2>/dev/full" : ", 2>&-"));
            const test::Result run =
                test::run_program(row.program.path, row.input, {.errors = errors, .arguments = row.arguments});
            EXPECT_EQ(row.says ? 1 : 0, run.status);
            EXPECT_BYTES_EQ(said.output, run.output);
        }
    }
}

// The system's own reads and writes, interrupted by a signal (EINTR, as
// strace injects it into every second call on standard input or output):
// each is made again, and nothing is lost or ends early.
TEST(IoFaults, InterruptedReadsAndWritesAreMadeAgain) {
    const std::string strace = test::find_on_path("strace");
    if (strace.empty()) GTEST_SKIP() << "strace is not installed";
    if (test::program_command("program").size() > 1) GTEST_SKIP() << "the programs run under an emulator";
    std::string input;
    for (int i = 0; input.size() < 3 * platform::BUFFER_SIZE + 100; ++i)
        input += "0123456789abcdefg line " + std::to_string(i) + " /* c */  \n";
    // The words before the program: strace with `options`, and without
    // LeakSanitizer, which cannot work under a tracer and would fail the run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const auto traced_with = [&](std::vector<std::string> options) {
        std::vector<std::string> words = {test::find_on_path("env"),
                                          "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") +
                                              "detect_leaks=0",
                                          strace};
        words.insert(words.end(), options.begin(), options.end());
        return words;
    };
    const std::string log = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/interrupted.") +
                            std::to_string(::getpid());
    for (const Program& program : test::PROGRAMS) {
        for (const char* call : {"read", "write"}) {
            SCOPED_TRACE(std::string(program.name) + ", " + call);
            // Which of the program's calls is its first on the stream: those
            // of the loader come before it.
            const test::Result traced = test::run_program(
                program.path, input, {.run_under = traced_with({"-o", log, "-e", std::string("trace=") + call})});
            ASSERT_EQ(0, traced.status);
            std::ifstream lines(log);
            const std::string on_stream = std::string(call) + (call == std::string("read") ? "(0," : "(1,");
            int first = 0;
            int calls = 0;
            for (std::string line; std::getline(lines, line);) {
                ++calls;
                if (first == 0 && line.rfind(on_stream, 0) == 0) first = calls;
            }
            ASSERT_GT(first, 0) << "no " << on_stream << " in the trace";
            const std::string every_second = ":error=EINTR:when=" + std::to_string(first) + "+2";
            const test::Result run = test::run_program(
                program.path, input,
                {.run_under = traced_with({"-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
                                           std::string("inject=") + call + every_second})});
            EXPECT_EQ(0, run.status);
            EXPECT_EQ("", run.error);
            EXPECT_BYTES_EQ(traced.output, run.output);
            EXPECT_BYTES_EQ(program.model(input), run.output);
        }
    }
    ::unlink(log.c_str());
}

TEST(IoFaults, ReadErrorKeepsTheOutputBeforeItForEveryProgram) {
    const std::string input = "0123456789abcdefgh  \n  /* a */ b/\n0123456789abcdefghijk mid-line";
    const std::size_t good = input.size() - 5;  // the error strikes in the last line
    const std::string before = input.substr(0, good);
    struct Case {
        Program program;
        std::string expected;
    };
    const Case cases[] = {
        {TRIMTAIL, model::trimtail(before)},    // the part read is a line
        {CUTLEAD, model::cutlead(before)},      // the partial line is written, ended
        {UNCOMMENT, model::uncomment(before)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.program.name);
        test::MemoryStreams streams(input, {{7}, test::INTERRUPTED});
        streams.fail_reads_after(good, EIO);
        const int status = platform::finish(row.program.name, row.program.main_routine());
        EXPECT_EQ(1, status);
        EXPECT_EQ(std::string(row.program.name) + ": read error: " + test::fake_error_text(EIO) + "\n",
                  test::fake.diagnostics);
        EXPECT_BYTES_EQ(row.expected, streams.output());
    }
}

// A read error ends the run just as the end of input would there: the
// same bytes come out, only the status differs.
TEST(IoFaults, ReadErrorWritesWhatTheEndOfInputWould) {
    const std::string lead = "0123456789abcdefg";  // 17 characters
    struct Case {
        const char* name;
        Program program;
        std::string input;  // the bytes read before the error
    };
    const Case cases[] = {
        {"trimtail_mid_line", TRIMTAIL, "ab  \ncd \t"},
        {"trimtail_after_a_line_feed", TRIMTAIL, "ab  \n"},
        {"trimtail_inside_a_long_line", TRIMTAIL, repeat(1500, 'x')},
        {"cutlead_mid_line", CUTLEAD, lead + "whole\n" + lead + "part"},
        {"cutlead_mid_line_in_the_cut_columns", CUTLEAD, lead + "whole\nabc"},
        {"cutlead_after_a_line_feed", CUTLEAD, lead + "whole\n"},
        {"cutlead_long_line_after_its_first_piece", CUTLEAD, repeat(1500, 'x')},
        {"cutlead_long_line_after_two_pieces", CUTLEAD, lead + "\n" + repeat(2500, 'y')},
        {"uncomment_inside_a_comment", UNCOMMENT, "a/* b"},
        {"uncomment_after_a_slash", UNCOMMENT, "a/"},
        {"uncomment_in_text", UNCOMMENT, "a/**/bc"},
    };
    for (const Case& row : cases) {
        for (const std::size_t read_size : {std::size_t{3}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(row.name) + ", reads of " + std::to_string(read_size));
            std::string at_end;
            {
                test::MemoryStreams streams(row.input, {{read_size}});
                EXPECT_EQ(0, streams.finish(row.program.main_routine()));
                at_end = streams.output();
            }
            // More input lies past the error, which must never be seen.
            test::MemoryStreams streams(row.input + "\nnever read\n", {{read_size}});
            streams.fail_reads_after(row.input.size(), EIO);
            EXPECT_EQ(1, platform::finish(row.program.name, row.program.main_routine()));
            EXPECT_EQ(std::string(row.program.name) + ": read error: " + test::fake_error_text(EIO) + "\n",
                      test::fake.diagnostics);
            EXPECT_BYTES_EQ(at_end, streams.output());
        }
    }
}

// A write that fails ends the input at once, so that a run over an input
// that never ends still ends, and reports.
TEST(IoFaults, FailedWriteEndsAnEndlessInput) {
    struct Case {
        const char* name;
        Program program;
        std::string input;  // repeated without end
        test::ErrorCode error;
    };
    const Case cases[] = {
        {"trimtail", TRIMTAIL, "a line of text  \n\n", ENOSPC},
        {"cutlead", CUTLEAD, "0123456789abcdefghij tail\n", ENOSPC},
        {"cutlead_one_endless_line", CUTLEAD, repeat(997, 'z'), EPIPE},
        {"uncomment", UNCOMMENT, "x /* c */ y\n", EIO},
    };
    constexpr std::size_t WRITTEN_BEFORE_FAILURE = 300000;
    for (const Case& row : cases) {
        for (const std::size_t read_size : {std::size_t{7}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(row.name) + ", reads of " + std::to_string(read_size));
            test::MemoryStreams streams(row.input, {{read_size}});
            streams.repeat_input_forever();
            streams.fail_writes_after(WRITTEN_BEFORE_FAILURE, row.error);
            EXPECT_EQ(1, platform::finish(row.program.name, row.program.main_routine()));
            EXPECT_EQ(std::string(row.program.name) + ": write error: " + test::fake_error_text(row.error) + "\n",
                      test::fake.diagnostics);
            // What was written before the failure stays as it was.
            EXPECT_EQ(WRITTEN_BEFORE_FAILURE, streams.output().size());
            ASSERT_TRUE(streams.read_at_write_failure().has_value());
            EXPECT_LT(streams.bytes_read(), test::ENDLESS_INPUT_CAP);
            // At most what was already buffered is read past the failure.
            EXPECT_LE(streams.bytes_read() - *streams.read_at_write_failure(), platform::BUFFER_SIZE);
        }
    }
}

// The same end to end, as `yes | program > /dev/full` and, with SIGPIPE
// ignored, `yes | program | head -c 1`.
TEST(IoFaults, EndlessProducerIntoADeadOutput) {
    const struct {
        const char* name;
        test::Setup setup;
        const char* diagnostic;
    } cases[] = {
        {"dev_full", {.input = test::Input::Endless, .output = test::Output::DevFull},
         "write error: No space left on device\n"},
        {"reader_gone_sigpipe_ignored",
         {.input = test::Input::Endless, .output = test::Output::PipeReadThenClose, .ignore_sigpipe = true},
         "write error: Broken pipe\n"},
    };
    for (const Program& program : test::PROGRAMS) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(program.name) + " / " + row.name);
            const test::Result run = test::run_program(program.path, "0123456789abcdefghij /* c */ y\n", row.setup);
            EXPECT_EQ(1, run.status);
            EXPECT_EQ(std::string(program.name) + ": " + row.diagnostic, run.error);
        }
    }
}

TEST(IoFaults, PipeClosedByItsReaderEndsTheProgramPromptly) {
    // Far more than the pipe holds: the program is still writing when the
    // reader goes, as with `program < big | head`.
    std::string input;
    while (input.size() < (32u << 20)) input += "0123456789abcdefghij a line of output\n";
    for (const Program& program : test::PROGRAMS) {
        const test::Result run = test::run_program(program.path, input, {.output = test::Output::PipeReadThenClose});
        EXPECT_EQ(128 + SIGPIPE, run.status) << program.name;
        EXPECT_EQ("", run.error) << program.name;
    }
}

// The sizes of output that the streams take from the system: a write of a
// couple of bytes at most still moves, one whole unit at a time, and the
// run still ends. A 2-byte block once left a copy waiting for 3 bytes of
// room for ever.
TEST(OutputBlocks, EverySizeMoves) {
    const std::string input = "0123456789abcdefgab /*x*/b//*y*/c\n  \t\n" + repeat(300, 'z') + "\n";
    const struct {
        Program program;
        std::string expected;
    } cases[] = {
        {TRIMTAIL, model::trimtail(input)},
        {CUTLEAD, model::cutlead(input)},
        {UNCOMMENT, model::uncomment(input)},
    };
    for (const auto& row : cases) {
        for (const std::size_t block : {std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{64}}) {
            SCOPED_TRACE(std::string(row.program.name) + ", blocks of " + std::to_string(block));
            test::MemoryStreams streams(input);
            test::fake.output_block = block;
            platform::open_standard_streams();
            EXPECT_EQ(0, streams.finish(row.program.main_routine()));
            EXPECT_BYTES_EQ(row.expected, streams.output());
            for (const std::string& write : test::fake.output_writes) EXPECT_LE(write.size(), block);
        }
    }
}

// A terminal gets each line in one write once it is whole, and nothing of
// a line before that: not at a slash that uncomment holds back, nor the
// text before a comment.
TEST(Terminal, AWriteALineWhenTheLineIsWhole) {
    // A line longer than the buffer goes out in pieces, as the buffer fills.
    if (platform::BUFFER_SIZE < 64) GTEST_SKIP() << "the lines here are longer than the buffer";
    const std::string input = "one\ntwo\nthree /x four\nfive /* c */ six\nseven/**/\n";
    for (const Program* program : {&TRIMTAIL, &CUTLEAD, &UNCOMMENT}) {
        SCOPED_TRACE(program->name);
        test::MemoryStreams streams(input);
        test::fake.output_terminal = true;
        test::fake.input_ready = true;
        platform::open_standard_streams();
        EXPECT_EQ(0, streams.finish(program->main_routine()));
        ASSERT_FALSE(test::fake.output_writes.empty());
        for (const std::string& write : test::fake.output_writes) {
            EXPECT_EQ(test::text_mode_output("\n"), write.substr(write.size() - (platform::DOS_TEXT_MODE ? 2 : 1)))
                << test::hex_dump(write);
            // One line a write.
            EXPECT_EQ(write.find('\n'), write.size() - 1) << test::hex_dump(write);
        }
    }
}

// Every program meets every I/O fault the same way.
struct Fault {
    const char* name;
    test::Setup setup;
    int status;
    const char* diagnostic;  // after "program: "; empty for none
};

const Fault FAULTS[] = {
    {"output_to_dev_full", {.output = test::Output::DevFull}, 1, "write error: No space left on device\n"},
    {"closed_output_with_output", {.output = test::Output::Closed}, 1, "write error: Bad file descriptor\n"},
    {"pipe_without_reader_sigpipe_default", {.output = test::Output::PipeNoReader}, 128 + SIGPIPE, ""},
    {"pipe_without_reader_sigpipe_ignored", {.output = test::Output::PipeNoReader, .ignore_sigpipe = true}, 1,
     "write error: Broken pipe\n"},
    {"directory_as_input", {.input = test::Input::Directory}, 1, "read error: Is a directory\n"},
    {"closed_input", {.input = test::Input::Closed}, 1, "read error: Bad file descriptor\n"},
};

TEST(IoFaults, EveryProgram) {
    const std::string input = "0123456789abcdefghij /* c */ \n";
    for (const Program& program : test::PROGRAMS) {
        for (const Fault& fault : FAULTS) {
            SCOPED_TRACE(std::string(program.name) + " / " + fault.name);
            const test::Result run = test::run_program(program.path, input, fault.setup);
            EXPECT_EQ(fault.status, run.status);
            const std::string diagnostic = *fault.diagnostic ? std::string(program.name) + ": " + fault.diagnostic : "";
            EXPECT_EQ(diagnostic, run.error);
            EXPECT_EQ("", run.output);
        }
        // A closed output that is never written to is no failure.
        const test::Result quiet = test::run_program(program.path, "", {.output = test::Output::Closed});
        EXPECT_EQ(0, quiet.status) << program.name;
        EXPECT_EQ("", quiet.error) << program.name;
    }
}

}  // namespace
