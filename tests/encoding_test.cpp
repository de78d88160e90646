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

// The head is a std::string so that its length counts NULs. Rows that contain a NUL need the s
// suffix: "\xff\xfe\0"s has three bytes, while without the suffix the string would stop at two and
// test another row's case.
struct RefusalCase {
    const char* name;
    std::string head;  // the input's first bytes, all there are
    Failure refused;
};

// Many rows stand on either side of a limit. FF FE and one NUL is still UTF-16, and a second NUL
// makes it UTF-32. Seven bytes of unmarked pairs are accepted and eight refused; one unmarked
// UTF-32 code is accepted and two are refused. Two CJK codes beside four ASCII ones are refused,
// beside three they are not. Some literals are split, as in "\xff\xfe" "a\0", because a hex escape
// would take in the letter that follows.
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
    {"letters_and_nuls_in_8bit_text", "abcdefgh\0ijklmnop\0qrstuvwx\0"s, Failure::none},
    {"nul_where_text_should_be", "h\0e\0\0\0l\0o\0"s, Failure::none},
    // Beyond ASCII: one script beside it, or CJK.
    {"utf16le_cyrillic_alone", "\x1f\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04"s, Failure::utf16_input},
    {"utf16be_greek_beside_ascii", "\x03\xb1\0 \x03\xb2\0 \x03\xb3\0\n"s, Failure::utf16_input},
    {"utf16le_latin_extended_beside_ascii", "b\0\x19\x01z\0n\0a\0"s, Failure::utf16_input},
    {"utf16le_two_scripts_are_not_one", "\x1f\x04\xb1\x03\x38\x04\xb2\x03"s, Failure::none},
    {"utf16le_script_and_cjk_are_not_one", "\x1f\x04\x0d\x54\x38\x04\x4d\x52"s, Failure::none},
    {"utf16le_high_byte_of_no_script", "a\0\x41\x20" "b\0c\0"s, Failure::none},
    {"utf16le_cjk_beside_twice_as_much_ascii", "\x0d\x54\x4d\x52 \0v\0\n\0.\0"s, Failure::utf16_input},
    {"utf16le_cjk_beside_less_ascii_is_not", "\x0d\x54\x4d\x52 \0v\0\n\0"s, Failure::none},
    {"nuls_between_8bit_words", "abc\0def\0ghi\0"s, Failure::none},
    {"utf16le_cjk_alone_low_bytes_spread", "\x2d\x4e\x87\x65\x57\x5b\x26\x7b"s, Failure::utf16_input},
    {"utf16be_kana_and_ideographs", "\x30\x42\x30\x44\x4e\x00\x4e\x8c"s, Failure::utf16_input},
    {"letters_in_pairs_are_no_cjk", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo", Failure::none},
    {"base64", "aGVsbG8gd29ybGQgaGVsbG8gd29ybGQgaGVsbG8gd29ybGQgaGVsbG8gd29ybGQg", Failure::none},
    // UTF-32 without a mark.
    {"utf32le_unmarked", "a\0\0\0b\0\0\0"s, Failure::utf32_input},
    {"utf32be_unmarked", "\0\0\0a\0\0\0b\0\0\0\n"s, Failure::utf32_input},
    {"utf32_one_code_is_too_short", "a\0\0\0"s, Failure::none},
    {"utf32_nul_code", "a\0\0\0\0\0\0\0b\0\0\0"s, Failure::none},
    {"int32_numbers_are_no_text", "\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0"s, Failure::none},
    {"utf32_a_nul_missing", "a\0\0\0bc\0\0"s, Failure::none},
};

// Gives exactly `count` bytes of "x" and NUL in turn, which look like unmarked little-endian
// UTF-16. The loop adds two bytes at a time and may go one over, so an odd count is cut in the
// middle of a pair: pairs(3) is "x", NUL, "x".
std::string pairs(std::size_t count) {
    std::string text;
    while (text.size() < count) text += "x\0"s;
    return text.substr(0, count);
}

TEST(Encoding, RefusesUnicodeByItsMarkOrItsPairs) {
    for (const RefusalCase& row : REFUSALS) {
        // A build with smaller buffers judges a longer row on its first
        // bytes alone.
        if (row.head.size() > encoding::LOOK) continue;
        EXPECT_EQ(row.refused, encoding::refusal(row.head.data(), static_cast<Size>(row.head.size()))) << row.name;
    }
}

// Only the first LOOK bytes are judged: what comes after them does not
// change the answer.
TEST(Encoding, JudgesTheFirstBytesOnly) {
    // The pairs fill the look to its last byte, so the plain text behind them must not turn the
    // refusal into an acceptance.
    std::string text = pairs(encoding::LOOK) + "no pairs from here on";
    EXPECT_EQ(Failure::utf16_input, encoding::refusal(text.data(), static_cast<Size>(text.size())));
    // The other way round, nine bytes of text without a NUL come first, and the 200 bytes of pairs
    // after them must not outweigh them.
    text = "no, pairs" + pairs(200);
    EXPECT_EQ(Failure::none, encoding::refusal(text.data(), static_cast<Size>(text.size())));
}

// The two answers are independent: whether more bytes could still complete or change a mark, and
// whether they could still show Unicode without one. A head can be settled for the first and open
// for the second.
struct UndecidedCase {
    const char* name;
    std::string head;
    bool mark_unfinished;
    bool unmarked_unfinished;
};

// A lone NUL may begin the UTF-32 mark 00 00 FE FF. With "a" after it no mark is possible, but the
// two still make a big-endian pair, so just the second answer stays true. "ab" read as one 16-bit
// code is 6162 or 6261, both ideographs, and stays open; ". " is 2E20 or 202E, neither of them
// one, and is settled at once.
const UndecidedCase UNDECIDED[] = {
    {"ff_may_begin_a_mark", "\xff", true, true},
    {"ff_fe_may_begin_utf32s", "\xff\xfe", true, true},
    {"ff_fe_nul_may_begin_utf32s", "\xff\xfe\0"s, true, true},
    {"four_bytes_decide_the_mark", "\xff\xfe\0\0"s, false, false},
    {"fe", "\xfe", true, true},
    {"nul", "\0"s, true, true},
    {"two_nuls_may_begin_utf32be", "\0\0"s, true, true},
    {"nul_then_text", "\0a"s, false, true},
    {"text", "a", false, true},
    {"text_then_nul", "a\0"s, false, true},
    {"two_letters_may_be_an_ideograph", "ab", false, true},
    {"punctuation_is_neither", ". ", false, false},
    {"pairs_so_far", "a\0b\0c\0"s, false, true},
    {"utf32_so_far", "a\0\0\0b\0"s, false, true},
    {"nul_beside_nul", "a\0\0\0\0\0"s, false, false},
    {"text_of_8_bit", "caf\xe9 au lait", false, false},
};

// Both questions are put to the same bytes, so a row also shows that settling one does not settle
// the other by accident.
TEST(Encoding, SaysWhileMoreBytesMayChangeTheAnswer) {
    for (const UndecidedCase& row : UNDECIDED) {
        const auto count = static_cast<Size>(row.head.size());
        EXPECT_EQ(row.mark_unfinished, encoding::mark_unfinished(row.head.data(), count)) << row.name;
        EXPECT_EQ(row.unmarked_unfinished, encoding::unmarked_unfinished(row.head.data(), count)) << row.name;
    }
}

// Pairs alone would stay open however many came, so the look itself has to end the wait. One byte
// short of it the answer is still open, and at exactly LOOK it is settled; otherwise a stream that
// reads on while undecided would have no limit.
TEST(Encoding, UnmarkedIsDecidedAtTheLook) {
    const std::string text = pairs(encoding::LOOK);
    EXPECT_TRUE(encoding::unmarked_unfinished(text.data(), static_cast<Size>(encoding::LOOK - 1)));
    EXPECT_FALSE(encoding::unmarked_unfinished(text.data(), encoding::LOOK));
}

}  // namespace
