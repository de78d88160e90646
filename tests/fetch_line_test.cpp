// fetch_line: what it stores, what it returns, and that it never writes
// past its limit.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/filters.h"
#include "platform/config.h"
#include "support/bytes.h"
#include "support/fake_system.h"
#include "trimtail/fetch_line.h"

namespace {

using test::repeat;

// A line buffer with a guard zone after `limit`, to catch any byte written
// beyond it.
constexpr std::size_t GUARD = 64;
// No test input contains this byte, so any byte an input puts in the guard zone shows. The buffer
// starts filled with it too, so a terminator that was never written can't pass for one.
constexpr char GUARD_BYTE = '#';

// One call's result. The two parts can differ in size: length counts the whole input line, stored
// only what fitted.
struct Fetched {
    std::int16_t length;
    std::string stored;  // up to the NUL fetch_line put at the end of what it stored
};

// Calls fetch_line until it returns 0, checking the buffer after each call. The limit must be at
// least 2, or limit - 2 turns negative and its cast gives a huge index.
std::vector<Fetched> fetch_all(const std::string& input, std::int16_t limit, std::vector<test::IoStep> reads = {}) {
    test::MemoryStreams streams(input, std::move(reads));
    std::vector<char> line(static_cast<std::size_t>(limit) + GUARD, GUARD_BYTE);
    std::vector<Fetched> lines;
    for (;;) {
        const std::int16_t length = trimtail::fetch_line(line, limit);
        for (std::size_t i = static_cast<std::size_t>(limit); i < line.size(); ++i)
            EXPECT_EQ(GUARD_BYTE, line[i]) << "byte " << i << " written past the limit " << limit;
        // The stored text ends after its line feed, or limit - 2 in at most.
        const auto bound = static_cast<std::size_t>(std::min<int>(length, limit - 1));
        // The buffer is reused, so the search stops at the returned length, where bytes of an
        // earlier, longer line may follow. For a cut line it stops at limit - 1, the last place a
        // NUL can stand.
        const std::size_t feed = std::string_view(line.data(), bound).find('\n');
        // With limit 1000, 1500 characters without a line feed give end = min(1500, 998) = 998.
        const std::size_t end = feed != std::string_view::npos ? feed + 1
                                                               : static_cast<std::size_t>(std::min<int>(length, limit - 2));
        EXPECT_EQ('\0', line[end]) << "no NUL after the stored text";
        lines.push_back({length, std::string(line.data(), end)});
        // The cap on calls ends the loop even if 0 never comes.
        if (length == 0 || lines.size() > 100000) return lines;
    }
}

struct Case {
    const char* name;
    std::string input;
    std::int16_t limit;
    std::vector<Fetched> expected;  // every call, the final 0 included
};

// A limit of 1000 holds 998 characters, the line feed and the NUL. So 999 characters and a line
// feed return 1000, yet 998 and the line feed are stored.
const Case CASES[] = {
    {"empty_input_returns_0_and_empty_text", "", 1000, {{0, ""}}},
    {"line_feed_alone_returns_1", "\n", 1000, {{1, "\n"}, {0, ""}}},
    {"short_lines_in_order", "ab\ncd\n", 1000, {{3, "ab\n"}, {3, "cd\n"}, {0, ""}}},
    {"998_characters_all_stored", repeat(998, 'a') + "\nz\n", 1000,
     {{999, repeat(998, 'a') + "\n"}, {2, "z\n"}, {0, ""}}},
    {"999_characters_cut_to_998_length_counts_all", repeat(999, 'a') + "\nz\n", 1000,
     {{1000, repeat(998, 'a') + "\n"}, {2, "z\n"}, {0, ""}}},
    {"1001_characters", repeat(1001, 'b') + "\n", 1000, {{1002, repeat(998, 'b') + "\n"}, {0, ""}}},
    {"last_line_without_line_feed", "ab\ncd", 1000, {{3, "ab\n"}, {2, "cd"}, {0, ""}}},
    {"long_last_line_without_line_feed", repeat(1500, 'c'), 1000, {{1500, repeat(998, 'c')}, {0, ""}}},
    {"nul_bytes_stored_and_counted", std::string("a\0b\n", 4), 1000, {{4, std::string("a\0b\n", 4)}, {0, ""}}},
    {"smallest_limit_stores_only_line_feed", "abc\n\n", 2, {{4, "\n"}, {1, "\n"}, {0, ""}}},
    {"limit_3_stores_one_character", "abc\n", 3, {{4, "a\n"}, {0, ""}}},
};

// The input with every line feed as CR LF, which DOS text mode reads as
// the same text.
std::string with_crlf(const std::string& text) {
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

TEST(FetchLine, Cases) {
    for (const Case& row : CASES) {
        for (const std::vector<test::IoStep>& reads : {std::vector<test::IoStep>{}, std::vector<test::IoStep>{{1}}})
        for (const bool crlf : {false, platform::DOS_TEXT_MODE}) {
            SCOPED_TRACE(std::string(row.name) + (crlf ? ", CR LF" : ""));
            const std::vector<Fetched> got = fetch_all(crlf ? with_crlf(row.input) : row.input, row.limit, reads);
            ASSERT_EQ(row.expected.size(), got.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(row.expected[i].length, got[i].length) << "call " << i;
                EXPECT_BYTES_EQ(row.expected[i].stored, got[i].stored);
            }
        }
    }
}

TEST(FetchLine, LengthSaturatesAndTheRunGoesOn) {
    // 32767 is the largest count; 65536 characters used to wrap to 0, which
    // reads as end of input, and lines past 32767 used to turn negative.
    for (const std::size_t size : {32765u, 32766u, 32767u, 32768u, 65535u, 65536u, 70000u, 300000u})
    for (const bool crlf : {false, platform::DOS_TEXT_MODE}) {
        SCOPED_TRACE(std::to_string(size) + (crlf ? ", CR LF" : ""));
        const std::string input = repeat(size, 'x') + "\nnext\n";
        const std::vector<Fetched> got = fetch_all(crlf ? with_crlf(input) : input, LINE_BUFFER_SIZE);
        ASSERT_EQ(3u, got.size());
        EXPECT_EQ(std::min<std::size_t>(size + 1, 32767), static_cast<std::size_t>(got[0].length));
        EXPECT_BYTES_EQ(repeat(998, 'x') + "\n", got[0].stored);
        EXPECT_EQ(5, got[1].length);
        EXPECT_BYTES_EQ("next\n", got[1].stored);
    }
}

TEST(FetchLine, NeverWritesPastTheLimitForAnyLength) {
    std::string input;
    // Lengths 0, 7, 14 up to 2093 fall on both sides of every limit below.
    for (std::size_t size = 0; size < 2100; size += 7) input += repeat(size, 'a' + static_cast<char>(size % 26)) + "\n";
    for (const std::int16_t limit : {std::int16_t{2}, std::int16_t{17}, LINE_BUFFER_SIZE}) {
        const std::vector<Fetched> got = fetch_all(input, limit, {{509}});
        EXPECT_EQ(0, got.back().length);
    }
}

TEST(FetchLine, AfterTheEndEveryCallReturns0) {
    test::MemoryStreams streams("x");
    std::array<char, LINE_BUFFER_SIZE> line;
    EXPECT_EQ(1, trimtail::fetch_line(line, LINE_BUFFER_SIZE));
    for (int i = 0; i < 3; ++i) {
        // Overwrites the NUL left by the call before, so the check below passes only if this call
        // writes its own.
        line[0] = 'q';
        EXPECT_EQ(0, trimtail::fetch_line(line, LINE_BUFFER_SIZE));
        EXPECT_EQ('\0', line[0]);
    }
}

}  // namespace
