// The programs among other processes: what they hold back, what they leave
// to others, and input they refuse. In-process over the memory-backed
// system part where the rule is the engine's, end to end where the system
// is the point.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/engine/encoding.h"
#include "platform/engine/stream.h"
#include "support/bytes.h"
#include "support/fake_system.h"
#include "support/models.h"
#include "support/programs.h"
#include "support/run_program.h"

namespace {

using test::fake;
using test::Program;

// A run as main() makes it, over the fake as the test left it.
int run(const Program& program, int argc = 1) {
    char name[] = "program";
    char argument[] = "notes.txt";
    char* argv[] = {name, argument, nullptr};
    return platform::run(program.name, program.main_routine, argc, argv);
}

void set_up(const std::string& input, std::vector<test::IoStep> reads = {}) {
    fake = {};
    fake.input = input;
    fake.reads = std::move(reads);
}

// Lines that each give output of their own, whole, in every program.
const std::string LINES[] = {"0123456789abcdefgone  \n", "0123456789abcdefg/two/ /* x */\n",
                             "0123456789abcdefgthree\n"};

// Before every read, which may wait, what the lines already read make is
// out: a line whose input has arrived is not held back.
TEST(Pipeline, OutputGoesOutBeforeEachRead) {
    // Each read must bring a whole line, and each output buffer hold it.
    if (platform::BUFFER_SIZE < 3 * 64) GTEST_SKIP() << "buffers smaller than the lines";
    for (const Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        std::string input;
        std::vector<test::IoStep> reads;
        for (const std::string& line : LINES) {
            input += line;
            reads.push_back({line.size()});
        }
        set_up(input, reads);
        std::size_t checked = 0;
        fake.before_read = [&] {
            EXPECT_BYTES_EQ(program.model(input.substr(0, fake.bytes_read)), fake.output);
            ++checked;
        };
        EXPECT_EQ(0, run(program));
        EXPECT_EQ(4u, checked);  // before each line, and before the end
        // One write for each read that brought a line.
        EXPECT_EQ(3u, fake.write_calls);

        // Input that is there at once, as from a file, leaves the output
        // buffered: one write at the end.
        set_up(input, reads);
        fake.input_ready = true;
        EXPECT_EQ(0, run(program));
        EXPECT_BYTES_EQ(program.model(input), fake.output);
        EXPECT_EQ(1u, fake.write_calls);
    }
}

// On a terminal each line goes out as it is whole, in one write: not a
// write per slash, nor one for the text and another for its line feed.
TEST(Pipeline, TerminalGetsAWriteALine) {
    if (platform::BUFFER_SIZE < 3 * 64) GTEST_SKIP() << "buffers smaller than the lines";
    const std::string slashes = "0123456789abcdefga/b/c/d/e/f /\n";
    for (const Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        set_up(slashes + slashes + slashes, {{slashes.size()}});
        fake.output_terminal = true;
        EXPECT_EQ(0, run(program));
        EXPECT_BYTES_EQ(program.model(slashes + slashes + slashes), fake.output);
        EXPECT_EQ(3u, fake.write_calls);

        set_up(slashes + slashes + slashes);
        fake.output_terminal = true;
        EXPECT_EQ(0, run(program));
        EXPECT_EQ(3u, fake.write_calls);
    }
}

TEST(Pipeline, InputFileThatIsTheOutputFileIsRefused) {
    for (const Program& program : test::PROGRAMS) {
        set_up(LINES[0]);
        fake.input_is_output = true;
        EXPECT_EQ(1, run(program));
        EXPECT_EQ(std::string(program.name) + ": input file is output file\n", fake.diagnostics);
        EXPECT_EQ(0u, fake.read_calls);
        EXPECT_EQ("", fake.output);
    }
}

const std::string UTF16_REFUSED = "input is UTF-16 text; convert it to UTF-8 or an 8-bit code page first\n";
const std::string UTF32_REFUSED = "input is UTF-32 text; convert it to UTF-8 or an 8-bit code page first\n";

TEST(Pipeline, UnicodeByteOrderMarksAreRefused) {
    const struct {
        const char* name;
        std::string input;
        bool refused;
    } rows[] = {
        {"utf16_little_endian", std::string("\xff\xfe" "a\0 \0\n\0", 8), true},
        {"utf16_big_endian", std::string("\xfe\xff\0a\0 \0\n", 8), true},
        {"utf16_mark_alone", "\xff\xfe", true},
        {"utf16_little_endian_mark_then_one_character", std::string("\xff\xfe" "a\0", 4), true},
        {"one_byte_of_a_mark_alone", "\xff", false},
        {"byte_255_twice", "\xff\xff\n", false},
        {"byte_254_twice", "\xfe\xfe\n", false},
        {"utf8_mark", "\xef\xbb\xbf" "0123456789abcdefgh\n", false},
    };
    for (const auto& row : rows) {
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{2}, test::NEVER}) {
            SCOPED_TRACE(std::string(row.name) + ", reads of " + std::to_string(read_size));
            for (const Program& program : test::PROGRAMS) {
                set_up(row.input, {{read_size}, test::INTERRUPTED});
                const int status = run(program);
                if (row.refused) {
                    EXPECT_EQ(1, status);
                    EXPECT_EQ("", fake.output);
                    EXPECT_EQ(std::string(program.name) + ": " + UTF16_REFUSED, fake.diagnostics);
                } else {
                    EXPECT_EQ(0, status);
                    EXPECT_BYTES_EQ(program.model(row.input), fake.output);
                    EXPECT_EQ("", fake.diagnostics);
                }
            }
        }
    }
}

std::string utf16(std::string_view text, bool big_endian) {
    std::string out;
    for (const char c : text) {
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

std::string utf32(std::string_view text) {
    std::string out;
    for (const char c : text) out += std::string(1, c) + std::string(3, '\0');
    return out;
}

// UTF-16 and UTF-32 without a mark are refused from what the first read
// shows of them; 8-bit text with NUL bytes in it is not taken for either.
// UTF-32 is named as such. The compact build knows UTF-16 of ASCII text
// alone.
TEST(Pipeline, UnicodeWithoutAMarkAndUtf32AreRefused) {
    const std::string* const unless_compact16 = platform::COMPACT ? nullptr : &UTF16_REFUSED;
    const std::string* const unless_compact32 = platform::COMPACT ? nullptr : &UTF32_REFUSED;
    const struct {
        const char* name;
        std::string input;
        const std::string* refusal;  // nullptr: read as text
    } rows[] = {
        {"utf16_little_endian_without_mark", utf16("hello  \n", false), &UTF16_REFUSED},
        {"utf16_big_endian_without_mark", utf16("hello  \n", true), &UTF16_REFUSED},
        {"utf16_crlf_lines_without_mark", utf16("a b\r\nc\r\n", false), &UTF16_REFUSED},
        {"utf16_of_four_characters", utf16("x = ", false), &UTF16_REFUSED},
        {"utf16_first_64_bytes_decide", utf16("0123456789abcdefghijklmnopqrstuv", false) + "\xe9t\xe9\n", &UTF16_REFUSED},
        {"utf32_little_endian_mark", std::string("\xff\xfe\0\0h\0\0\0", 8), &UTF32_REFUSED},
        {"utf32_big_endian_mark", std::string("\0\0\xfe\xff\0\0\0h", 8), &UTF32_REFUSED},
        {"utf32_little_endian_mark_alone", std::string("\xff\xfe\0\0", 4), &UTF32_REFUSED},
        {"utf32_big_endian_mark_alone", std::string("\0\0\xfe\xff", 4), &UTF32_REFUSED},
        {"text_with_a_nul_here_and_there", std::string("abc\0def\0ghi\0\njkl\n", 18), nullptr},
        {"nul_bytes_then_text", std::string("\0\0\0\0text\n", 9), nullptr},
        {"utf16_of_three_characters_is_too_short_to_tell", utf16("hi\n", false), nullptr},
        {"pairs_of_nul_and_control_bytes", utf16("\x01\x02\x03\x04\x05", false), nullptr},
        {"pairs_broken_after_the_first_bytes", utf16("abcd", false) + "efgh\n", nullptr},
        {"utf16_after_the_first_bytes", "0123456789abcdefgh\n" + utf16("late", false), nullptr},
        {"alternating_nul_with_a_nul_pair", std::string("a\0b\0\0\0c\0d\0\n", 11), nullptr},
        {"utf16_of_an_odd_length_is_none", utf16("hello", false) + "\n", nullptr},
        {"utf16_cyrillic_without_mark", std::string("\x1f\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04\n\0", 14),
         unless_compact16},
        {"utf16_ideographs_beside_ascii", std::string("\x0d\x54\x4d\x52 \0v\0\n\0.\0", 12), unless_compact16},
        {"utf32_little_endian_without_mark", utf32("hello  \n"), unless_compact32},
        {"utf32_of_a_length_of_no_whole_units", utf32("hello") + "\n", nullptr},
    };
    for (const auto& row : rows) {
        // Reads of 3 bytes of an input that is there at once, as a file's
        // are, are read on until the input can be judged, on the same bytes.
        for (const std::size_t read_size : {test::NEVER, std::size_t{3}}) {
            SCOPED_TRACE(std::string(row.name) + ", reads of " + std::to_string(read_size));
            for (const Program& program : test::PROGRAMS) {
                set_up(row.input, {{read_size}});
                fake.input_ready = true;
                const int status = run(program);
                // A build with smaller buffers judges the input on fewer
                // bytes: there the model alone says what it is.
                const bool whole_look = platform::encoding::LOOK == 64;
                const bool refused = whole_look ? row.refusal != nullptr : model::refused(row.input);
                EXPECT_EQ(model::refused(row.input), refused) << "the model disagrees";
                if (refused) {
                    EXPECT_EQ(1, status);
                    EXPECT_EQ("", fake.output);
                    if (whole_look) {
                        EXPECT_EQ(std::string(program.name) + ": " + *row.refusal, fake.diagnostics);
                    } else {
                        EXPECT_EQ(0u, fake.diagnostics.find(std::string(program.name) + ": input is UTF-"));
                    }
                } else {
                    EXPECT_EQ(0, status);
                    EXPECT_BYTES_EQ(program.model(row.input), fake.output);
                }
            }
        }
    }
    // From a terminal or a slow pipe it is judged on what came: a person
    // typing is not kept waiting for the bytes that would tell.
    set_up(utf16("hello  \n", false), {{3}});
    EXPECT_EQ(0, run(test::program_named("cutlead")));
    EXPECT_EQ("", fake.diagnostics);
    EXPECT_FALSE(fake.output.empty());
}

// Whether the byte after offset `at` comes in the same read as it, with
// reads of at most `read_size` bytes into the stream's buffer.
bool same_read(std::size_t at, std::size_t read_size) {
    const std::size_t step = std::min<std::size_t>(read_size, platform::BUFFER_SIZE);
    return at % step != step - 1;
}

// Whether a pipe, read `read_size` bytes at a time, brings text after the
// Ctrl-Z at `at` in the same read as it.
bool read_with_text_after(const std::string& input, std::size_t at, std::size_t read_size) {
    const std::size_t step = std::min<std::size_t>(read_size, platform::BUFFER_SIZE);
    const std::size_t read_end = (at / step + 1) * step;
    return model::text_after_ctrl_z(std::string_view(input).substr(at + 1, read_end - at - 1));
}

// A run that leaves input out says what, once, at its end; its output and
// status stay as they were.
TEST(Pipeline, DroppedInputIsNoted) {
    const std::string long_line = std::string(999, 'x') + "\n";
    const struct {
        const char* program;
        const char* name;
        std::string input;
        std::size_t read_size;
        std::string note;  // after "program: "
    } rows[] = {
        {"trimtail", "line_of_998_is_not_cut", std::string(998, 'a') + "\n" + std::string(998, 'b'), test::NEVER, ""},
        {"trimtail", "one_cut_line_named", "a\n\n" + long_line, test::NEVER,
         "1 line was longer than 998 characters and was cut: line 3\n"},
        {"trimtail", "cut_lines_counted_first_named", "a\n" + long_line + "b\n" + long_line + std::string(1200, 'y'), 7,
         "3 lines were longer than 998 characters and were cut; the first is line 2\n"},
        {"trimtail", "cut_blank_line_counts_too", std::string(1000, ' ') + "\n", test::NEVER,
         "1 line was longer than 998 characters and was cut: line 1\n"},
        {"cutlead", "cutlead_cuts_nothing", long_line + long_line, test::NEVER, ""},
        {"uncomment", "unclosed_comment_named_by_its_line", "a\nb /* c\n\nd", test::NEVER,
         "input ended inside the comment that begins on line 2\n"},
        {"uncomment", "closed_comments_are_silent", "/* a */ b /* c\n */\n", test::NEVER, ""},
        {"uncomment", "lines_counted_across_reads_and_comments", "/* 1\n2 */\n3\n//*4\n5", 3,
         "input ended inside the comment that begins on line 4\n"},
        {"uncomment", "crlf_lines_counted_once", "a\r\nb\r\n/* c\r\n", 2,
         "input ended inside the comment that begins on line 3\n"},
        {"uncomment", "lines_counted_across_buffers", std::string(300000, '\n') + "/*", test::NEVER,
         "input ended inside the comment that begins on line 300001\n"},
        {"trimtail", "ctrl_z_padding_is_silent", "ab\n\x1a\x1a\x1a", test::NEVER, ""},
        {"trimtail", "ctrl_z_then_enter_is_silent", "ab\n\x1a\r\n", test::NEVER, ""},
        {"trimtail", "ctrl_z_then_a_line_feed_is_silent", "ab\n\x1a\n", test::NEVER, ""},
        {"trimtail", "padding_around_the_one_line_end_is_silent", "ab\n\x1a\x1a\r\x1a\n\x1a", test::NEVER, ""},
        {"cutlead", "more_line_ends_after_ctrl_z_are_noted", "ab\n\x1a\n\n\n", test::NEVER,
         "input ended at the Ctrl-Z at offset 3; the text after it was left out\n"},
        {"cutlead", "two_crlf_after_ctrl_z_are_noted", "ab\n\x1a\r\n\r\n", test::NEVER,
         "input ended at the Ctrl-Z at offset 3; the text after it was left out\n"},
        {"cutlead", "text_long_after_the_padding_is_noted", "ab\n\x1a" + std::string(3000, '\x1a') + "x", 1024,
         "input ended at the Ctrl-Z at offset 3; the text after it was left out\n"},
        {"cutlead", "text_after_ctrl_z_noted_with_its_offset", "a\r\nb\r\n\x1amore\n", test::NEVER,
         "input ended at the Ctrl-Z at offset 6; the text after it was left out\n"},
        {"uncomment", "offset_counts_earlier_reads", std::string(5000, 'x') + "\x1a\x1ay", 4096,
         "input ended at the Ctrl-Z at offset 5000; the text after it was left out\n"},
        // From a pipe, only what was read with the Ctrl-Z is looked at; from
        // a file, what follows too.
        {"trimtail", "text_in_a_later_read", "ab\n\x1a" "cd\n", 4,
         "input ended at the Ctrl-Z at offset 3; the text after it was left out\n"},
    };
    for (const auto& row : rows) {
        for (const bool file : {false, true}) {
            SCOPED_TRACE(std::string(row.program) + " / " + row.name + (file ? ", from a file" : ", from a pipe"));
            const Program& program = test::program_named(row.program);
            set_up(row.input, {{row.read_size}});
            fake.input_rereadable = file;
            EXPECT_EQ(0, run(program));
            EXPECT_BYTES_EQ(program.model(row.input), fake.output);
            // The Ctrl-Z is a byte like any other without the translation,
            // and from a pipe what follows it is looked at only when it came
            // in the same read. A file is left just past it either way.
            const std::size_t ctrl_z = row.input.find('\x1a');
            const bool noted = ctrl_z == std::string::npos ||
                               (platform::DOS_TEXT_MODE && (file || read_with_text_after(row.input, ctrl_z, row.read_size)));
            EXPECT_EQ(row.note.empty() || !noted ? "" : std::string(row.program) + ": " + row.note, fake.diagnostics);
            if (platform::DOS_TEXT_MODE && ctrl_z != std::string::npos) {
                EXPECT_EQ(ctrl_z + 1, fake.input_pos);
            }
        }
    }

    // Both notes, the program's first.
    set_up(long_line + "\x1az");
    EXPECT_EQ(0, run(test::program_named("trimtail")));
    EXPECT_EQ(std::string("trimtail: 1 line was longer than 998 characters and was cut: line 1\n") +
                  (platform::DOS_TEXT_MODE && same_read(1000, test::NEVER)
                       ? "trimtail: input ended at the Ctrl-Z at offset 1000; the text after it was left out\n"
                       : ""),
              fake.diagnostics);

    // A run that fails says what failed, and only that.
    set_up(long_line + "/* open");
    fake.fail_writes_at = 0;
    fake.write_error = 28;
    EXPECT_EQ(1, run(test::program_named("trimtail")));
    EXPECT_EQ("trimtail: write error: " + test::fake_error_text(28) + "\n", fake.diagnostics);
    set_up("/* open");
    fake.fail_reads_at = 3;
    fake.read_error = 5;
    EXPECT_EQ(1, run(test::program_named("uncomment")));
    EXPECT_EQ("uncomment: read error: " + test::fake_error_text(5) + "\n", fake.diagnostics);
}

// A seekable input is handed back just past its Ctrl-Z: what was read
// beyond it is given back.
TEST(Pipeline, InputEndingAtCtrlZIsLeftJustPastIt) {
    if (!platform::DOS_TEXT_MODE) GTEST_SKIP() << "Ctrl-Z is a byte like any other";
    const std::string input = "part one\n\x1apart two\n";
    for (const std::size_t read_size : {std::size_t{3}, std::size_t{12}, test::NEVER}) {
        SCOPED_TRACE("reads of " + std::to_string(read_size));
        set_up(input, {{read_size}});
        EXPECT_EQ(0, run(test::program_named("trimtail")));
        EXPECT_EQ(input.find('\x1a') + 1, fake.input_pos);
    }
    // No Ctrl-Z, nothing given back.
    set_up("part one\n");
    EXPECT_EQ(0, run(test::program_named("trimtail")));
    EXPECT_EQ(0u, fake.unread);
}

// When a read and then a write fail, the read is what ended the run: it
// alone is reported. The write that fails is the last, of what the end of
// the input still makes: a partial line, a slash held back.
TEST(Pipeline, OnlyTheFirstFailureIsReported) {
    for (const Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        const std::string tail = std::string(program.name) == "uncomment" ? "/" : "0123456789abcdefgpart";
        set_up(LINES[0] + tail, {{LINES[0].size()}});
        fake.fail_reads_at = LINES[0].size() + tail.size();
        fake.read_error = 5;
        fake.fail_writes_at = program.model(LINES[0]).size();
        fake.write_error = 28;
        EXPECT_EQ(1, run(program));
        EXPECT_EQ(std::string(program.name) + ": read error: " + test::fake_error_text(5) + "\n", fake.diagnostics);
        ASSERT_TRUE(fake.read_at_write_failure.has_value());
    }
}

TEST(Pipeline, ArgumentsGetANoteBeforeTheRun) {
    for (const Program& program : test::PROGRAMS) {
        set_up(LINES[0]);
        EXPECT_EQ(0, run(program, 2));
        EXPECT_EQ(std::string(program.name) + ": arguments are ignored; reading standard input\n", fake.diagnostics);
        EXPECT_BYTES_EQ(program.model(LINES[0]), fake.output);

        // At the keyboard, the note says how to end the input.
        set_up(LINES[0]);
        fake.input_terminal = true;
        EXPECT_EQ(0, run(program, 2));
        EXPECT_EQ(std::string(program.name) + ": arguments are ignored; reading standard input" +
                      platform::system::END_OF_INPUT_KEYS + "\n",
                  fake.diagnostics);
    }
}

// End to end: behind a producer that waits, with the output in a pipe, the
// first line comes out before the producer writes again.
TEST(PipelineEndToEnd, LineComesOutWhileTheProducerWaits) {
    for (const Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        int in[2];
        int out[2];
        ASSERT_EQ(0, ::pipe(in));
        ASSERT_EQ(0, ::pipe(out));
        std::vector<std::string> command = test::program_command(program.path);
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
            ::alarm(test::RUN_TIME_LIMIT_SECONDS);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ASSERT_EQ(static_cast<ssize_t>(LINES[0].size()), ::write(in[1], LINES[0].data(), LINES[0].size()));
        const std::string wanted = program.model(LINES[0]);
        std::string shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (shown.size() < wanted.size() && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{out[0], POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char bytes[256];
            const ssize_t n = ::read(out[0], bytes, sizeof bytes);
            if (n <= 0) break;
            shown.append(bytes, static_cast<std::size_t>(n));
        }
        EXPECT_BYTES_EQ(wanted, shown);
        ::close(in[1]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(out[0]);
    }
}

TEST(PipelineEndToEnd, InputFileIsOutputFileIsRefusedAndLeftAlone) {
    const std::string input = "0123456789abcdefgh  \nline two /* c */\n";
    for (const Program& program : test::PROGRAMS) {
        for (const test::Output output : {test::Output::SameFileAppend, test::Output::SameFileReadWrite}) {
            SCOPED_TRACE(std::string(program.name) + (output == test::Output::SameFileAppend ? " >>" : " 1<>"));
            const test::Result run = test::run_program(program.path, input, {.output = output});
            EXPECT_EQ(1, run.status);
            EXPECT_EQ(std::string(program.name) + ": input file is output file\n", run.error);
            EXPECT_BYTES_EQ(input, run.input_after);
        }
    }
}

TEST(PipelineEndToEnd, FileInputIsLeftJustPastItsCtrlZ) {
    if (!platform::DOS_TEXT_MODE) GTEST_SKIP() << "Ctrl-Z is a byte like any other";
    const std::string input = "part one\n\x1apart two\n";
    for (const Program& program : test::PROGRAMS) {
        const test::Result run = test::run_program(program.path, input);
        EXPECT_EQ(0, run.status) << program.name;
        EXPECT_EQ(static_cast<long>(input.find('\x1a') + 1), run.input_offset) << program.name;
    }
}

// The pipes belong to the processes around the program: it leaves their
// size as it found it.
TEST(PipelineEndToEnd, PipesKeepTheirSize) {
    for (const Program& program : test::PROGRAMS) {
        int out[2];
        ASSERT_EQ(0, ::pipe(out));
        const int before = ::fcntl(out[1], F_GETPIPE_SZ);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, STDIN_FILENO);
            std::vector<std::string> command = test::program_command(program.path);
            std::vector<char*> argv;
            for (std::string& word : command) argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(before, ::fcntl(out[1], F_GETPIPE_SZ)) << program.name;
        ::close(out[0]);
        ::close(out[1]);
    }
}

// A line for standard error goes out whole however its writes go: again
// after a signal, the rest after a short write, and no more once one fails.
TEST(Diagnostics, ALineGoesOutWholeAfterSignalsAndShortWrites) {
    const std::string refused = "trimtail: input file is output file\n";
    struct Row {
        const char* name;
        std::vector<test::IoStep> writes;
        std::string shown;
    } rows[] = {
        {"one write", {}, refused},
        {"a signal first", {test::INTERRUPTED, {}}, refused},
        {"short writes and signals", {{3}, test::INTERRUPTED, {5}, test::INTERRUPTED, {}}, refused},
        {"a byte at a time", {{1}}, refused},
        {"a failure on the way", {{9}, test::fail_with(5)}, refused.substr(0, 9)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set_up("text\n");
        fake.input_is_output = true;
        fake.diagnostic_writes = row.writes;
        EXPECT_EQ(1, run(test::program_named("trimtail")));
        EXPECT_EQ(row.shown, fake.diagnostics);
    }
}

// Every note, at the start or the end of a run, fails the run where it
// cannot be written, after all the others have been tried.
TEST(Diagnostics, ANoteThatCannotBeWrittenIsAFailedWrite) {
    struct Row {
        const char* name;
        const char* program;
        std::string input;
        int argc;
        std::size_t notes;
    } rows[] = {
        {"arguments_ignored", "cutlead", "0123456789abcdefgh\n", 2, 1},
        {"cut_lines", "trimtail", std::string(1000, 'x') + "\n", 1, 1},
        {"open_comment", "uncomment", "a/* b", 1, 1},
        {"ctrl_z_and_arguments", "trimtail", "a\n\x1atext\n", 2, platform::DOS_TEXT_MODE ? 2 : 1},
        {"none", "trimtail", "a\n", 1, 0},
    };
    for (const Row& row : rows) {
        for (const bool fails_first : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (fails_first ? ", the first write fails" : ", every write fails"));
            set_up(row.input);
            fake.diagnostic_writes = {test::fail_with(ENOSPC)};
            if (fails_first) fake.diagnostic_writes.push_back({});
            const Program& program = test::program_named(row.program);
            EXPECT_EQ(row.notes > 0 ? 1 : 0, run(program, row.argc));
            EXPECT_BYTES_EQ(program.model(row.input), fake.output);
            EXPECT_EQ(row.notes, fake.diagnostic_calls);
        }
    }
}

}  // namespace
