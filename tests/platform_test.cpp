// The standard streams: DOS text-mode translation, end of input, read and
// write faults, buffering, and the exit status.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scan/scan.h"
#include "platform/engine/stream.h"
#include "support/bytes.h"
#include "support/fake_system.h"
#include "support/models.h"

namespace {

using test::fail_with;
using test::INTERRUPTED;
using test::IoStep;
using test::MemoryStreams;

// Everything get_char yields until END_OF_INPUT.
std::string drain_input() {
    std::string got;
    for (platform::Char c = platform::get_char(); c != END_OF_INPUT; c = platform::get_char()) {
        EXPECT_GE(c, 0);
        EXPECT_LE(c, 255);
        got += static_cast<char>(c);
    }
    return got;
}

// Read sizes that put the boundaries between reads everywhere in a short
// input: one byte, two, three, seven, and all at once.
const std::vector<std::vector<IoStep>> READ_PLANS = {{{1}}, {{2}}, {{3}}, {{7}}, {}};

struct TranslationCase {
    const char* name;
    std::string input;
    std::string text_mode;  // what the program sees in DOS text mode
};

const TranslationCase TRANSLATION[] = {
    {"plain_text_unchanged", "ab\ncd\n", "ab\ncd\n"},
    {"crlf_becomes_lf", "ab\r\ncd\r\n", "ab\ncd\n"},
    {"every_cr_dropped_not_only_before_lf", "\ra\rb\r\r\rc\r", "abc"},
    {"input_of_only_cr_is_empty", "\r\r\r\r\r\r\r\r\r", ""},
    {"ctrl_z_ends_input", "ab\ncd\x1a" "ef\ngh\n", "ab\ncd"},
    {"ctrl_z_first_gives_nothing", "\x1a" "abc", ""},
    {"cr_before_ctrl_z_dropped", "a\r\x1a\r", "a"},
    {"cr_cr_lf_is_one_line_end", "a\r\r\nb\r\r\n", "a\nb\n"},
    {"lone_cr_before_crlf_line_text", "a\rb\r\nc\rd\n", "ab\ncd\n"},
    {"cr_at_the_very_end_dropped", "ab\r\ncd\r", "ab\ncd"},
    {"cr_lf_cr_lf_gives_two_line_ends", "\r\n\r\n", "\n\n"},
    {"lf_cr_is_a_line_end_and_a_lone_cr", "a\n\rb\n\r", "a\nb\n"},
    {"byte_255_is_a_byte_not_the_end", "\xff\xff" "a\xff", "\xff\xff" "a\xff"},
    {"nul_bytes_pass", std::string("a\0b\0", 4), std::string("a\0b\0", 4)},
    {"other_control_bytes_pass", "\x01\x0b\x0c\x1b\x7f", "\x01\x0b\x0c\x1b\x7f"},
};

TEST(InputTranslation, AtEveryReadBoundary) {
    for (const TranslationCase& row : TRANSLATION) {
        for (const std::vector<IoStep>& plan : READ_PLANS) {
            MemoryStreams streams(row.input, plan);
            const std::string& expected = platform::DOS_TEXT_MODE ? row.text_mode : row.input;
            SCOPED_TRACE(std::string(row.name) + ", reads of " +
                         (plan.empty() ? std::string("any size") : std::to_string(plan[0].bytes)));
            EXPECT_BYTES_EQ(expected, drain_input());
        }
    }
}

// Each way the programs read, over the same table: whole lines, pieces of
// two characters, stored lines, and text copied up to a slash. The line
// ends the programs see must be those of get_char, and the output of a
// copy is the text with every line feed written as CR LF.
std::string drain_read_pieces() {
    std::string got;
    std::array<char, 3> line;  // two characters and the NUL
    for (platform::LinePiece piece = platform::read_piece(line); !piece.no_line(); piece = platform::read_piece(line)) {
        got.append(piece.text.data(), piece.text.size());
        if (piece.line_over()) got += '\n';  // the input's end ends a line too
        if (piece.end == platform::PieceEnd::end_of_input) break;
    }
    return got;
}

std::string drain_stored_lines() {
    std::string got;
    std::array<char, 1000> line;
    bool in_line = false;
    for (;;) {
        const platform::LinePiece piece = platform::take_line_run(line);
        if (piece.no_line()) return in_line ? got + '\n' : got;
        in_line = !piece.line_over();
        EXPECT_TRUE(test::same_bytes(std::string_view(piece.text.data(), piece.text.size()),
                                     std::string_view(line.data(), piece.text.size())));
        got.append(piece.text.data(), piece.text.size());
        if (piece.line_over()) got += '\n';
        if (piece.end == platform::PieceEnd::end_of_input) return got;
    }
}

std::string copied_until_slashes(MemoryStreams& streams) {
    for (;;) {
        platform::copy_until('/');
        const platform::Char c = platform::get_char();
        if (c == END_OF_INPUT) break;
        platform::put_char(c);
    }
    (void)streams.finish(0);
    return streams.output();
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n' && platform::DOS_TEXT_MODE) out += '\r';
        out += c;
    }
    return out;
}

TEST(InputTranslation, EveryReadOperationSeesTheSameText) {
    for (const TranslationCase& row : TRANSLATION) {
        const std::string& expected = platform::DOS_TEXT_MODE ? row.text_mode : row.input;
        // What a line read gives: the text, a line ended at the end.
        const std::string lines = expected.empty() || expected.back() == '\n' ? expected : expected + '\n';
        for (const std::vector<IoStep>& plan : READ_PLANS) {
            SCOPED_TRACE(std::string(row.name) + ", reads of " +
                         (plan.empty() ? std::string("any size") : std::to_string(plan[0].bytes)));
            {
                MemoryStreams streams(row.input, plan);
                EXPECT_BYTES_EQ(lines, drain_read_pieces());
            }
            {
                MemoryStreams streams(row.input, plan);
                EXPECT_BYTES_EQ(lines, drain_stored_lines());
            }
            {
                // Slashes and a CR LF after the row's text, unless a Ctrl-Z
                // ends it first.
                MemoryStreams streams(row.input + "/x\r\n/", plan);
                const bool cut = platform::DOS_TEXT_MODE && row.input.find('\x1a') != std::string::npos;
                const std::string more = cut ? "" : platform::DOS_TEXT_MODE ? "/x\n/" : "/x\r\n/";
                EXPECT_BYTES_EQ(with_crlf(expected + more), copied_until_slashes(streams));
            }
        }
    }
}

// CR LF text over several buffers, each kept as it came, read by every
// operation in turn: the byte operations pass over its CRs, the line
// operations end each line at its CR LF, and every operation starts where
// another left off, which may be in the middle of a line. A lone CR in one
// buffer, and a CR at the end of a read, keep theirs from being kept.
// Whatever is read is written, so that the output is the input's text,
// written as DOS text.
TEST(InputTranslation, KeptCrLfBuffersServeEveryOperationInTurn) {
    std::string input;
    for (std::size_t n = 0; input.size() < 3 * platform::BUFFER_SIZE; ++n) {
        input += std::string(n % 97, static_cast<char>('a' + n % 26));
        input += n % 7 == 0 ? "/x/" : "";
        input += n == 3000 ? "\r" : "";
        input += "\r\n";
    }
    std::string written;
    for (const char c : platform::DOS_TEXT_MODE ? model::dos_input_rule(input) : input) {
        if (platform::DOS_TEXT_MODE && c == '\n') written += '\r';
        written += c;
    }
    const std::vector<std::vector<IoStep>> plans = {{}, {{platform::BUFFER_SIZE - 1}}, {{4093}}};
    for (const std::vector<IoStep>& plan : plans) {
        for (unsigned first = 0; first < 150; first += 50) {
            MemoryStreams streams(input, plan);
            // Pieces of up to a line's length, and of one character, whose
            // line feed is looked for after the piece; and runs of a line
            // up to its end, however long, of which `line` keeps the start.
            std::array<char, 40> line;
            std::array<char, 2> one;
            for (unsigned turn = first;; ++turn) {
                const unsigned way = turn / 50 % 5;
                if (way == 0) {
                    platform::copy_until('/');
                    const platform::Char c = platform::get_char();
                    if (c == END_OF_INPUT) break;
                    platform::put_char(c);
                } else if (way == 1) {
                    const platform::Char c = platform::get_char();
                    if (c == END_OF_INPUT) break;
                    platform::put_char(c);
                } else if (way == 4) {
                    const platform::LinePiece piece = platform::take_line_run(line);
                    if (piece.no_line()) break;
                    platform::put_text(piece.text);
                    if (piece.end == platform::PieceEnd::line_feed) platform::put_char('\n');
                } else {
                    const platform::LinePiece piece = platform::read_piece(way == 2 ? std::span<char>(line) : one);
                    if (piece.no_line()) break;
                    platform::put_text(piece.text);
                    if (piece.end == platform::PieceEnd::line_feed) platform::put_char('\n');
                }
            }
            (void)streams.finish(0);
            SCOPED_TRACE("reads of " + (plan.empty() ? std::string("any size") : std::to_string(plan[0].bytes)));
            ASSERT_TRUE(test::same_bytes(written, streams.output()));
        }
    }
}

TEST(InputTranslation, CarriageReturnsAcrossWholeBuffers) {
    // Enough CRs to fill several buffers, with text at the seams.
    std::string input;
    std::string expected;
    for (std::size_t i = 0; i < 3 * platform::BUFFER_SIZE / 4; ++i) {
        input += (i % 5 == 0) ? 'x' : '\r';
        input += '\r';
        if (i % 5 == 0) expected += 'x';
    }
    MemoryStreams streams(input);
    EXPECT_BYTES_EQ(platform::DOS_TEXT_MODE ? expected : input, drain_input());
}

TEST(EndOfInput, StaysEndedAndNothingMoreIsRead) {
    // A terminal can give more after the end-of-file key; the program
    // must not see it.
    MemoryStreams streams("abcd", {{2}, {0}, {2}});
    EXPECT_EQ('a', platform::get_char());
    EXPECT_EQ('b', platform::get_char());
    EXPECT_EQ(END_OF_INPUT, platform::get_char());
    const std::size_t calls = streams.read_calls();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(END_OF_INPUT, platform::get_char());
    EXPECT_FALSE(platform::standard_input.fill());
    std::array<char, 8> line;
    EXPECT_TRUE(platform::take_line_run(line).no_line());
    EXPECT_TRUE(platform::read_piece(line).no_line());
    EXPECT_EQ(calls, streams.read_calls());
}

TEST(EndOfInput, CtrlZStopsReading) {
    if (!platform::DOS_TEXT_MODE) GTEST_SKIP() << "Ctrl-Z is a byte like any other";
    MemoryStreams streams("ab\x1a" "cd" "efgh", {{4}});
    EXPECT_BYTES_EQ("ab", drain_input());
    EXPECT_EQ(1u, streams.read_calls());
    EXPECT_EQ(END_OF_INPUT, platform::get_char());
    EXPECT_EQ(1u, streams.read_calls());
}

TEST(ReadFaults, InterruptedReadsAreRetried) {
    MemoryStreams streams("abcdef", {INTERRUPTED, {1}, INTERRUPTED, INTERRUPTED, {2}});
    EXPECT_BYTES_EQ("abcdef", drain_input());
    EXPECT_EQ(0, streams.finish(0));
}

TEST(ReadFaults, ErrorEndsInputAfterTheBytesBeforeIt) {
    MemoryStreams streams("abcdef", {{3}, fail_with(EIO)});
    EXPECT_BYTES_EQ("abc", drain_input());
    const std::size_t calls = streams.read_calls();
    EXPECT_EQ(END_OF_INPUT, platform::get_char());
    EXPECT_EQ(calls, streams.read_calls());
    EXPECT_EQ(test::ErrorCode{EIO}, platform::standard_input.error());
    EXPECT_EQ(1, streams.finish(0));
}

TEST(Output, LineFeedsBecomeCrLf) {
    MemoryStreams streams("");
    platform::put_char('a');
    platform::put_char('\n');
    platform::put_text(std::string_view("b\n\nc\0\n", 6));
    platform::put_char(0xff);
    EXPECT_EQ(0, streams.finish(0));
    EXPECT_BYTES_EQ(test::text_mode_output(std::string("a\nb\n\nc\0\n\xff", 9)), streams.output());
}

TEST(Output, LargeTextAcrossBufferSeams) {
    // Line feeds at and around every buffer boundary, so a CR LF is split
    // across two flushes if the buffer is ever filled carelessly.
    std::string text;
    for (std::size_t i = 0; text.size() < 3 * platform::BUFFER_SIZE + 100; ++i)
        text += std::string(i % 7, 'x') + '\n';
    for (const std::vector<IoStep>& writes : {std::vector<IoStep>{}, std::vector<IoStep>{{1000}}}) {
        MemoryStreams streams("", {}, writes);
        for (std::size_t cut = 0; cut < text.size(); cut += 4099) platform::put_text(std::string_view(text).substr(cut, 4099));
        EXPECT_EQ(0, streams.finish(0));
        EXPECT_BYTES_EQ(test::text_mode_output(text), streams.output());
    }
}

TEST(WriteFaults, ShortAndInterruptedWritesLoseNothing) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "line " + std::to_string(i) + "\n";
    MemoryStreams streams("", {}, {{1}, INTERRUPTED, {3}, {0 + 4096}, INTERRUPTED, {7}});
    platform::put_text(text);
    EXPECT_EQ(0, streams.finish(0));
    EXPECT_BYTES_EQ(test::text_mode_output(text), streams.output());
}

TEST(WriteFaults, FailedWriteIsRememberedAndTheRestDropped) {
    MemoryStreams streams("", {}, {{5}, fail_with(ENOSPC)});
    const std::string text(3 * platform::BUFFER_SIZE, 'x');
    platform::put_text(text);
    platform::put_text(text);
    EXPECT_EQ(test::ErrorCode{ENOSPC}, platform::standard_output.error());
    EXPECT_EQ(1, streams.finish(0));
    EXPECT_BYTES_EQ("xxxxx", streams.output());
    EXPECT_EQ(2u, streams.write_calls());  // no retry after the failure
}

TEST(WriteFaults, WriteThatTakesNothingIsAnError) {
    MemoryStreams streams("", {}, {{0}});
    platform::put_text(std::string_view("abc"));
    EXPECT_EQ(1, streams.finish(0));
    EXPECT_EQ("test: write error: " + test::fake_error_text(test::fake.full_error) + "\n", test::fake.diagnostics);
    EXPECT_EQ(1u, streams.write_calls());
}

TEST(ExitStatus, LowEightBitsOfTheResult) {
    for (const auto& [result, status] : std::vector<std::pair<int, int>>{{0, 0}, {3, 3}, {256 + 7, 7}, {-1, 255}}) {
        MemoryStreams streams("");
        EXPECT_EQ(status, streams.finish(result)) << "result " << result;
    }
}

TEST(Buffering, NothingWrittenBeforeTheBufferFillsOrTheEnd) {
    MemoryStreams streams("", {}, {});
    for (std::size_t i = 0; i < platform::BUFFER_SIZE / 12; ++i) platform::put_text(std::string_view("some line\n"));
    EXPECT_EQ(0u, streams.write_calls());
    EXPECT_EQ(0, streams.finish(0));
    EXPECT_EQ(1u, streams.write_calls());
}

TEST(Buffering, TerminalGetsEachLineAndEverythingBeforeARead) {
    MemoryStreams streams("y");
    test::fake.output_terminal = true;
    platform::open_standard_streams();
    test::fake.before_read = [] {
        // By the time the program waits for input, its output is out.
        EXPECT_BYTES_EQ(test::text_mode_output("line\nprompt"), test::fake.output);
    };
    platform::put_text(std::string_view("li"));
    platform::put_char('n');
    platform::put_char('e');
    platform::put_char('\n');
    EXPECT_BYTES_EQ(test::text_mode_output("line\n"), test::fake.output);
    platform::put_text(std::string_view("prompt"));
    EXPECT_EQ('y', platform::get_char());
    EXPECT_EQ(1u, test::fake.read_calls);
}

// read_piece is the line input cutlead uses; its long-line pieces and the
// exact fill are where an fgets-like routine goes wrong. Whole reads give
// lines that lie in the buffer, read where they lie; 3-byte reads give
// lines that cross refills, gathered in `line`.
TEST(ReadLine, PiecesAndEnds) {
    for (const std::vector<test::IoStep>& reads : {std::vector<test::IoStep>{}, {{3}}}) {
        SCOPED_TRACE(reads.empty() ? "whole reads" : "3-byte reads");
        std::array<char, 5> line;  // four characters and the NUL
        MemoryStreams streams("abcd\nabcdefg\n\nxy", reads);
        struct Expected {
            bool yielded;
            std::string text;
            bool complete;
        };
        const Expected expected[] = {
            {true, "abcd", true},    // an exact fill still takes its line feed
            {true, "abcd", false},   // a longer line comes in pieces
            {true, "efg", true},
            {true, "", true},        // the empty line
            {true, "xy", true},      // the last line, without a line feed
            {false, "", false},      // then nothing more
            {false, "", false},
        };
        for (const Expected& want : expected) {
            const platform::LinePiece got = platform::read_piece(line);
            EXPECT_EQ(want.yielded, !got.no_line());
            if (!want.yielded) continue;
            EXPECT_EQ(want.text, std::string(got.text.data(), got.text.size()));
            if (got.text.data() == line.data()) {
                EXPECT_EQ('\0', line[got.text.size()]);
            }
            EXPECT_EQ(want.complete, got.line_over());
        }
    }
}

// The line reads keep the marks of the line feeds still ahead; a read of
// another kind in between moves the read position under them, and the
// next line read must start from there, not from where the marks left off.
TEST(LineReads, FollowOtherReadsInBetween) {
    const std::string far(150, 'x');  // ends two words past its start
    const std::string longer(230, 'y');  // taken in pieces, each far from its end
    const std::string input = "ab\ncd\nef\n" + far + "\ngh\n" + longer + "\nij";
    // The steps expect every line to reach its line feed in one buffer.
    if (platform::BUFFER_SIZE < input.size()) GTEST_SKIP() << "buffer smaller than the input";
    MemoryStreams streams(input, {});
    std::array<char, 256> to;
    struct Step {
        char kind;  // 's' take_line_run, 'r' read_piece of pieces of bytes.size(), 'g' get_char
        std::string bytes;
        bool line_feed;
    };
    const std::string piece = longer.substr(0, 70);
    const Step steps[] = {
        {'r', "a", false},   {'s', "b", true},     {'g', "c", false},    {'s', "d", true},
        {'s', "ef", true},   {'s', far, true},     {'g', "g", false},    {'g', "h", false},
        {'g', "\n", false},  {'r', piece, false},  {'r', piece, false},  {'r', piece, false},
        {'s', longer.substr(210), true}, {'s', "ij", false}, {'s', "", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(1, step.kind) + " " + step.bytes.substr(0, 8));
        if (step.kind == 'g') {
            EXPECT_EQ(static_cast<unsigned char>(step.bytes[0]), platform::get_char());
            continue;
        }
        const platform::LinePiece got = step.kind == 's' ? platform::take_line_run(to)
                                                         : platform::read_piece(std::span(to).first(step.bytes.size() + 1));
        EXPECT_EQ(step.bytes, std::string(got.text.data(), got.text.size()));
        EXPECT_EQ(step.line_feed, got.end == platform::PieceEnd::line_feed);
        if (step.kind == 's') {
            EXPECT_EQ(step.bytes.substr(0, to.size()), std::string(to.data(), got.text.size()));
        }
    }
}

TEST(ReadLine, ReadErrorEndsTheLineAsTheEndOfInputWould) {
    std::array<char, 100> line;
    MemoryStreams streams("whole\npart", {{8}, fail_with(EIO)});
    EXPECT_FALSE(platform::read_piece(line).no_line());
    const platform::LinePiece part = platform::read_piece(line);
    EXPECT_EQ(platform::PieceEnd::end_of_input, part.end);
    EXPECT_EQ("pa", std::string_view(part.text.data(), part.text.size()));
    EXPECT_TRUE(platform::read_piece(line).no_line());
    EXPECT_EQ(1, streams.finish(0));
}

TEST(Scan, ExpandStopsBeforeSplittingCrLf) {
    // Three bytes of room, and a guard after them that must stay as it is.
    // Untranslated, the line end is the line feed alone, which fits.
    std::array<char, 16> out;
    out.fill('.');
    const platform::Copied done = platform::expand_line_feeds("ab\ncd", 5, out.data(), 3);
    if (platform::DOS_TEXT_MODE) {
        EXPECT_EQ(2u, done.taken);
        EXPECT_EQ(2u, done.filled);
        EXPECT_EQ("ab..............", std::string_view(out.data(), out.size()));
    } else {
        EXPECT_EQ(3u, done.taken);
        EXPECT_EQ(3u, done.filled);
        EXPECT_EQ("ab\n.............", std::string_view(out.data(), out.size()));
    }
}

}  // namespace
