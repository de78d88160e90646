// The three programs end to end: a table of cases each, run both as the
// built program and in-process over reads of one and three bytes, and a
// table of I/O faults that every program must meet the same way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <optional>
#include <string>
#include <vector>

#include "cutlead/cutlead.h"
#include "platform/run.h"
#include "platform/stream.h"
#include "support/bytes.h"
#include "support/memory_streams.h"
#include "support/models.h"
#include "support/run_program.h"
#include "trimtail/trimtail.h"
#include "uncomment/uncomment.h"

namespace {

using test::repeat;

struct Row {
    const char* name;
    std::string input;
    std::string expected;  // as text: each line feed goes out as the streams write it
    // For rows about the DOS input translation: what a build without it
    // writes, where CR and Ctrl-Z are bytes like any other.
    std::optional<std::string> untranslated = std::nullopt;
};

struct Program {
    const char* name;
    const char* path;
    platform::MainRoutine main_routine;
};

const Program TRIMTAIL{"trimtail", TRIMTAIL_PATH, trimtail::main_routine};
const Program CUTLEAD{"cutlead", CUTLEAD_PATH, cutlead::main_routine};
const Program UNCOMMENT{"uncomment", UNCOMMENT_PATH, uncomment::main_routine};

std::string nul_text(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += '\0';
        text += parts.begin()[i];
    }
    return text;
}

void check_table(const Program& program, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(program.name) + " / " + row.name);
        const std::string expected = platform::DOS_TEXT_MODE || !row.untranslated
                                         ? test::text_mode_output(row.expected)
                                         : *row.untranslated;

        const test::Result run = test::run_program(program.path, row.input);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.error);
        EXPECT_BYTES_EQ(expected, run.output);

        // Read boundaries inside every pair of bytes, short writes, and
        // EINTR on both sides.
        for (const std::size_t read_size : {1u, 3u}) {
            test::MemoryStreams streams(row.input, {{read_size}, test::fail_with(EINTR)},
                                        {{5}, test::fail_with(EINTR), {1}});
            EXPECT_EQ(0, streams.finish(program.main_routine()));
            EXPECT_BYTES_EQ(expected, streams.output()) << "reads of " << read_size;
        }
    }
}

TEST(Trimtail, Table) {
    check_table(TRIMTAIL, {
        {"empty_input_empty_output", "", ""},
        {"trailing_spaces_and_tabs_cut", "a  \t\n", "a\n"},
        {"blank_and_empty_lines_vanish", "a  \t\n\n   \nb\n", "a\nb\n"},
        {"only_blanks_gives_nothing", " \t \n\t\n\n", ""},
        {"line_without_trailing_blanks_unchanged", "x = 1;\n", "x = 1;\n"},
        {"leading_and_inner_blanks_kept", "\t  a \t b  \n", "\t  a \t b\n"},
        {"form_feed_and_vertical_tab_are_not_blank", "a\f\n\f\n\v \n", "a\f\n\f\n\v\n"},
        {"last_line_without_line_feed_trimmed_and_ended", "x y  ", "x y\n"},
        {"blank_last_line_without_line_feed_dropped", "a\n \t ", "a\n"},
        {"nul_bytes_kept_not_cut", nul_text({"a", "b \n", "\n"}), nul_text({"a", "b\n", "\n"})},
        {"byte_255_kept", "\xff \n", "\xff\n"},
        {"line_of_998_kept_whole", repeat(998, 'a') + "\n", repeat(998, 'a') + "\n"},
        {"line_of_999_cut_to_998", repeat(999, 'a') + "\nz\n", repeat(998, 'a') + "\nz\n"},
        {"cut_line_trimmed_within_its_998", repeat(990, 'a') + repeat(20, ' ') + "b\n", repeat(990, 'a') + "\n"},
        {"first_998_blank_drops_the_line", repeat(998, ' ') + "x\nz\n", "z\n"},
        {"line_of_65536_does_not_end_the_run", repeat(65536, 'x') + "\nnext\n", repeat(998, 'x') + "\nnext\n"},
        {"line_over_32767_does_not_overflow", repeat(40000, 'y') + "\n" + "\n", repeat(998, 'y') + "\n"},
    });
    check_table(TRIMTAIL, {
        {"crlf_line_ends", "a \r\n\r\nb\t\r\n", "a\nb\n", "a \r\n\r\nb\t\r\n"},
        {"carriage_return_alone_is_dropped_not_kept", "a\r \n", "a\n", "a\r\n"},
        {"ctrl_z_ends_input_mid_line", "x\r\n\x1atail\n", "x\n", "x\r\n\x1atail\n"},
        {"ctrl_z_after_text_keeps_it", "ab  \x1a" "cd\n", "ab\n", "ab  \x1a" "cd\n"},
    });
}

TEST(Trimtail, CommandLineIsIgnored) {
    const test::Result run = test::run_program(TRIMTAIL_PATH, "a \n", {.arguments = {"notes.txt", "-x"}});
    EXPECT_EQ(0, run.status);
    EXPECT_BYTES_EQ(test::text_mode_output("a\n"), run.output);
}

TEST(Cutlead, Table) {
    const std::string lead = "0123456789abcdefg";  // 17 characters
    check_table(CUTLEAD, {
        {"empty_input_empty_output", "", ""},
        {"example", lead + "HIJ\nshort\n", "HIJ\n\n"},
        {"17_characters_give_an_empty_line", lead + "\n", "\n"},
        {"18_characters_give_the_18th", lead + "X\n", "X\n"},
        {"short_and_empty_lines_give_empty_lines", "a\n\nabc\n", "\n\n\n"},
        {"tabs_and_blanks_are_one_character_each", "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx \t\n", "x \t\n"},
        {"last_line_without_line_feed_gets_one", lead + "end", "end\n"},
        {"short_last_line_without_line_feed", "abc", "\n"},
        {"nul_bytes_written_like_any_byte", nul_text({lead + "a", "b", ""}) + "\n" + nul_text({"", "", ""}) + "\n",
         nul_text({"a", "b", ""}) + "\n\n"},
        {"nul_in_the_cut_columns", nul_text({"abc", lead + "x"}) + "\n", lead.substr(13) + "x\n"},
        {"utf8_cut_at_byte_17", "\xc3\xa9" + repeat(14, 'a') + "\xc3\xa9x\n", "\xa9x\n"},
        {"998_characters", repeat(998, 'a') + "\n", repeat(981, 'a') + "\n"},
        {"999_characters", repeat(999, 'b') + "\n", repeat(982, 'b') + "\n"},
        {"1000_characters", repeat(1000, 'c') + "\nz\n", repeat(983, 'c') + "\n\n"},
        {"1001_characters", repeat(1001, 'd') + "\n", repeat(984, 'd') + "\n"},
        {"70000_characters_give_69983", repeat(70000, 'e') + "\n" + lead + "f\n", repeat(69983, 'e') + "\nf\n"},
        {"long_last_line_without_line_feed", repeat(1998, 'g'), repeat(1981, 'g') + "\n"},
        {"stale_bytes_never_reappear", repeat(40, 'h') + "\n" + "x\n", repeat(23, 'h') + "\n\n"},
    });
    check_table(CUTLEAD, {
        {"crlf_input", lead + "ab\r\n\r\n", "ab\n\n", "ab\r\n\n"},
        {"carriage_returns_do_not_count", "\r\r\r" + lead + "x\n", "x\n", "efgx\n"},
        {"ctrl_z_mid_line_ends_that_line", lead + "ab\x1a" "cd\nef\n", "ab\n", "ab\x1a" "cd\n\n"},
        {"ctrl_z_at_line_start", "line one is longer\n\x1a" "more\n", "r\n", "r\n\n"},
    });
}

TEST(Uncomment, Table) {
    check_table(UNCOMMENT, {
        {"empty_input_empty_output", "", ""},
        {"no_slash_copied_byte_for_byte", "int a;\n\tb = c * d;\n", "int a;\n\tb = c * d;\n"},
        {"example_keeps_both_spaces", "int a; /* x\n y */ int b;\n", "int a;  int b;\n"},
        {"comment_between_words_joins_them", "ab/* c */cd", "abcd"},
        {"empty_comment", "a/**/b", "ab"},
        {"star_of_opening_does_not_close", "a/*/b*/c", "ac"},
        {"open_star_slash_left_open_to_end", "a/*/", "a"},
        {"several_stars_before_the_slash", "a/* x ***/b", "ab"},
        {"star_then_other_then_slash_does_not_close", "a/* *x/ */b", "ab"},
        {"comments_do_not_nest", "a/* /* b */ c */d", "a c */d"},
        {"quotes_mean_nothing", "s = \"/* no */\";\n", "s = \"\";\n"},
        {"comment_spanning_lines_joins_them", "a/*\n\n*/b\n", "ab\n"},
        {"end_inside_comment_writes_nothing_of_it", "a/* never closed\n", "a"},
        {"end_right_after_opening", "a/*", "a"},
        {"lone_slash_written", "a/b", "a/b"},
        {"slash_at_end_of_input", "x/", "x/"},
        {"slash_alone", "/", "/"},
        {"double_slash_then_comment", "a//*x*/b", "a/b"},
        {"three_slashes", "///", "///"},
        {"slash_before_line_feed", "a/\nb", "a/\nb"},
        {"closing_without_opening_is_text", "a */ b", "a */ b"},
        {"star_slash_star", "/*/*/x", "x"},
        {"bytes_255_and_nul_pass", nul_text({"\xff", "/*\xff", "*/", "\xff/"}), nul_text({"\xff", "", "\xff/"})},
        {"byte_255_inside_comment_skipped", "a/*\xff\xff*/b", "ab"},
        {"slash_star_split_far_apart_by_nothing", repeat(1000, '/') + "*x*/", repeat(999, '/')},
    });
    check_table(UNCOMMENT, {
        {"cr_between_slash_and_star_dropped_first", "a/\r*x*/b", "ab", "a/\r*x*/b"},
        {"cr_between_star_and_slash_dropped_first", "a/*x*\r/b", "ab", "a"},
        {"ctrl_z_ends_input_inside_comment", "a/*b\x1a*/c", "a", "ac"},
        {"ctrl_z_after_slash", "a/\x1a*/", "a/", "a/\x1a*/"},
    });
}

// Standard error, caught for the length of a scope.
class CapturedStderr {
public:
    CapturedStderr() : saved_(::dup(STDERR_FILENO)), file_(std::tmpfile()) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::string text;
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text += static_cast<char>(c);
        return text;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_;
    std::FILE* file_;
};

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
        CapturedStderr diagnostics;
        test::MemoryStreams streams(input, {{7}, test::fail_with(EINTR)});
        streams.fail_reads_after(good, EIO);
        const int status = platform::finish(row.program.name, row.program.main_routine());
        EXPECT_EQ(1, status);
        EXPECT_EQ(std::string(row.program.name) + ": read error: Input/output error\n", diagnostics.text());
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
            CapturedStderr diagnostics;
            EXPECT_EQ(1, platform::finish(row.program.name, row.program.main_routine()));
            EXPECT_EQ(std::string(row.program.name) + ": read error: Input/output error\n", diagnostics.text());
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
        int error;
        const char* diagnostic;
    };
    const Case cases[] = {
        {"trimtail", TRIMTAIL, "a line of text  \n\n", ENOSPC, "write error: No space left on device\n"},
        {"cutlead", CUTLEAD, "0123456789abcdefghij tail\n", ENOSPC, "write error: No space left on device\n"},
        {"cutlead_one_endless_line", CUTLEAD, repeat(997, 'z'), EPIPE, "write error: Broken pipe\n"},
        {"uncomment", UNCOMMENT, "x /* c */ y\n", EIO, "write error: Input/output error\n"},
    };
    constexpr std::size_t WRITTEN_BEFORE_FAILURE = 300000;
    for (const Case& row : cases) {
        for (const std::size_t read_size : {std::size_t{7}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(row.name) + ", reads of " + std::to_string(read_size));
            test::MemoryStreams streams(row.input, {{read_size}});
            streams.repeat_input_forever();
            streams.fail_writes_after(WRITTEN_BEFORE_FAILURE, row.error);
            CapturedStderr diagnostics;
            EXPECT_EQ(1, platform::finish(row.program.name, row.program.main_routine()));
            EXPECT_EQ(std::string(row.program.name) + ": " + row.diagnostic, diagnostics.text());
            // What was written before the failure stays as it was.
            EXPECT_EQ(WRITTEN_BEFORE_FAILURE, streams.output().size());
            ASSERT_TRUE(streams.read_at_write_failure().has_value());
            EXPECT_LT(streams.bytes_read(), test::MemoryStreams::ENDLESS_INPUT_CAP);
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
    for (const Program& program : {TRIMTAIL, CUTLEAD, UNCOMMENT}) {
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
    for (const Program& program : {TRIMTAIL, CUTLEAD, UNCOMMENT}) {
        const test::Result run = test::run_program(program.path, input, {.output = test::Output::PipeReadThenClose});
        EXPECT_EQ(128 + SIGPIPE, run.status) << program.name;
        EXPECT_EQ("", run.error) << program.name;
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
    for (const Program& program : {TRIMTAIL, CUTLEAD, UNCOMMENT}) {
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
