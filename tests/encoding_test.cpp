// The encoding check on its own: bytes and a count in, an answer out. The
// streams' use of it (reading on while it is undecided, the refusal and its
// line) is in pipeline_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace {

using platform::Failure;
using platform::Size;
namespace encoding = platform::encoding;
using namespace std::string_literals;

struct RefusalCase {
    const char* name;
    std::string head;  // the input's first bytes, all there are
    Failure refused;
};

const RefusalCase REFUSALS[] = {
    {"utf16le_mark", "\xff\xfe" "a\0"s, Failure::utf16_input},
    {"utf16be_mark", "\xfe\xff\0a"s, Failure::utf16_input},
    {"utf16le_mark_alone", "\xff\xfe", Failure::utf16_input},
    {"utf16le_mark_then_one_nul_is_not_utf32", "\xff\xfe\0"s, Failure::utf16_input},
    {"utf32le_mark_alone", "\xff\xfe\0\0"s, Failure::utf32_input},
    {"utf32le_mark_then_text", "\xff\xfe\0\0" "a\0\0\0"s, Failure::utf32_input},
    {"utf32be_mark", "\0\0\xfe\xff"s, Failure::utf32_input},
    {"nuls_then_fe_ff_backwards_is_no_mark", "\0\0\xff\xfe"s, Failure::none},
    {"fe_alone", "\xfe", Failure::none},
    {"ff_then_text", "\xffoo\n", Failure::none},
    {"ascii", "hello, world\n", Failure::none},
    {"unmarked_utf16le", "h\0e\0l\0l\0o\0\n\0"s, Failure::utf16_input},
    {"unmarked_utf16be", "\0h\0e\0l\0l\0o\0\n"s, Failure::utf16_input},
    {"unmarked_utf16_under_8_bytes", "h\0e\0l\0l"s, Failure::none},
    {"unmarked_utf16_8_bytes", "h\0e\0l\0l\0"s, Failure::utf16_input},
    // Three in four beside the NULs printable or text controls: 6 of 8 is
    // enough, 5 of 8 is not.
    {"utf16_two_in_eight_other", "a\0b\0c\0d\0e\0f\0\x01\0\x02\0"s, Failure::utf16_input},
    {"utf16_three_in_eight_other", "a\0b\0c\0d\0e\0\x01\0\x02\0\x03\0"s, Failure::none},
    {"tabs_and_line_ends_count_as_text", "\t\0\n\0\r\0\f\0\v\0a\0"s, Failure::utf16_input},
    {"nul_here_and_there_in_8bit_text", "ab\0cd\0ef\0gh\n"s, Failure::none},
    {"nul_where_text_should_be", "h\0e\0\0\0l\0o\0"s, Failure::none},
};

std::string pairs(std::size_t count) {
    std::string text;
    while (text.size() < count) text += "x\0"s;
    return text.substr(0, count);
}

TEST(Encoding, RefusesUnicodeByItsMarkOrItsPairs) {
    for (const RefusalCase& row : REFUSALS) {
        EXPECT_EQ(row.refused, encoding::refusal(row.head.data(), static_cast<Size>(row.head.size()))) << row.name;
    }
}

// Only the first LOOK bytes are judged: what comes after them does not
// change the answer.
TEST(Encoding, JudgesTheFirstBytesOnly) {
    std::string text = pairs(encoding::LOOK) + "no pairs from here on";
    EXPECT_EQ(Failure::utf16_input, encoding::refusal(text.data(), static_cast<Size>(text.size())));
    text = "no pairs" + pairs(200);
    EXPECT_EQ(Failure::none, encoding::refusal(text.data(), static_cast<Size>(text.size())));
}

struct UndecidedCase {
    const char* name;
    std::string head;
    bool mark_unfinished;
    bool pairs_unfinished;
};

const UndecidedCase UNDECIDED[] = {
    {"ff_may_begin_a_mark", "\xff", true, true},
    {"ff_fe_may_begin_utf32s", "\xff\xfe", true, false},
    {"ff_fe_nul_may_begin_utf32s", "\xff\xfe\0"s, true, false},
    {"four_bytes_decide_the_mark", "\xff\xfe\0\0"s, false, false},
    {"fe", "\xfe", true, true},
    {"nul", "\0"s, true, true},
    {"two_nuls_may_begin_utf32be", "\0\0"s, true, false},
    {"nul_then_text", "\0a"s, false, true},
    {"text", "a", false, true},
    {"text_then_nul", "a\0"s, false, true},
    {"two_letters", "ab", false, false},
    {"pairs_so_far", "a\0b\0c\0"s, false, true},
    {"broken_pairs", "a\0bc"s, false, false},
};

TEST(Encoding, SaysWhileMoreBytesMayChangeTheAnswer) {
    for (const UndecidedCase& row : UNDECIDED) {
        const auto count = static_cast<Size>(row.head.size());
        EXPECT_EQ(row.mark_unfinished, encoding::mark_unfinished(row.head.data(), count)) << row.name;
        EXPECT_EQ(row.pairs_unfinished, encoding::pairs_unfinished(row.head.data(), count)) << row.name;
    }
}

TEST(Encoding, PairsAreDecidedAtTheLook) {
    const std::string text = pairs(encoding::LOOK);
    EXPECT_TRUE(encoding::pairs_unfinished(text.data(), static_cast<Size>(encoding::LOOK - 1)));
    EXPECT_FALSE(encoding::pairs_unfinished(text.data(), encoding::LOOK));
}

}  // namespace
