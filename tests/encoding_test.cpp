// The encoding check on its own: bytes and a count in, an answer out. The
// streams' use of it (reading on while it is undecided, the refusal and its
// line) is in pipeline_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/engine/encoding.h"
#include "support/bytes.h"
#include "support/models.h"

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
    {"nuls_on_both_sides", "ab\0cd\0ef\0gh\0ij\0kl\n"s, Failure::none},
    // Beyond ASCII, UTF-16 is told by its NULs: every character below U+0100
    // has one on the same side.
    {"utf16be_greek_beside_ascii", "\x03\xb1\0 \x03\xb2\0 \x03\xb3\0\n"s, Failure::utf16_input},
    {"utf16le_latin_extended_beside_ascii", "b\0\x19\x01z\0n\0a\0"s, Failure::utf16_input},
    {"utf16le_latin_extended_a_and_b_romanian", "A\0c\0e\0a\0\x03\x01 \0\x19\x02t\0i\0i\0n\0\x1b\x02\x03\x01\n\0"s,
     Failure::utf16_input},
    {"utf16le_punctuation_german", "\x1e\x20G\0r\0\xfc\0\xdf\0e\0\x1c\x20 \0\x13\x20 \0s\0\x26\x20\n\0"s,
     Failure::utf16_input},
    {"utf16be_punctuation_ukrainian", "\x20\x1e\x04\x1f\x04\x40\x04\x38\x04\x32\x04\x56\x04\x42\x20\x1c\0 \x04\x3c\x20\x19\x04\x4f\0\n"s,
     Failure::utf16_input},
    {"utf16le_punctuation_beside_ascii", "a\0\x41\x20" "b\0c\0"s, Failure::utf16_input},
    {"utf16le_cjk_beside_ascii", "\x0d\x54\x4d\x52 \0v\0\n\0"s, Failure::utf16_input},
    // One line end among ideographs, and U+4E00 and U+6700, whose low byte
    // is a NUL.
    {"utf16le_cjk_and_one_line_end",
     "\x00\x4e\x64\x30\x6e\x30\xd1\x30\xb9\x30\xef\x30\xfc\x30\xc9\x30\x92\x30\x7f\x4f\x48\x30\x8b\x30\x00\x67\x77\x95"
     "\xe5\x65\x70\x65\x02\x30\x0a\x00\xd1\x30\xb9\x30\xef\x30\xfc\x30\xc9\x30\x4c\x30\x53\x30\x6e\x30\xe5\x65\x70\x65"s,
     Failure::utf16_input},
    // Without a character below U+0100 it cannot be told from bytes.
    {"utf16le_cyrillic_alone_passes", "\x1f\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04"s, Failure::none},
    {"utf16le_cjk_alone_passes", "\x2d\x4e\x87\x65\x57\x5b\x26\x7b"s, Failure::none},
    {"utf16be_kana_and_ideographs_pass", "\x30\x42\x30\x44\x4e\x8c\x65\x87"s, Failure::none},
    // 8-bit text with its NULs on one side still pairs up as 8-bit text.
    {"nuls_between_8bit_words", "abc\0def\0ghi\0"s, Failure::none},
    {"names_ended_by_nuls", "./a.txt\0./notes.txt\0./b\0"s, Failure::none},
    // UTF-8 with a stray NUL: read in pairs, its bytes spread over many
    // scripts (Hangul, ideographs, symbols and the seldom seen). (Not
    // always: Cyrillic's lead bytes D0 and D1, read as the high bytes of
    // Hangul, can make one with a NUL beside them look like Korean.)
    {"utf8_czech_and_a_stray_nul",
     "Vynuluje po\xc4\x8ditadla chybn\xc3\xbd" "ch p\xc5\x99ihl\xc3\xa1\xc5\xa1" "en\xc3\xad v\x00\xa1" "ech u\xc5\xbeivatel\xc5\xaf."s,
     Failure::none},
    {"utf8_japanese_and_a_stray_nul",
     "\xe3\x82\xa2\xe3\x83\x83\xe3\x83\x97\xe3\x00\xad\xe3\x83\xbc\xe3\x83\x89\xe3\x81\xae\xe6\xba\x96\xe5\x82\x99\xe3\x81\xae"
     "\xe4\xb8\x80\xe9\x83\xa8\xe3\x82\x92\xe3\x81\xaa\xe3\x81\x99\xe3\x80\x81\xe7\x94\x9f\xe6\x88\x90\xe3\x81\x95\xe3\x82\x8c"s,
     Failure::none},
    // Bytes that are no text spread over many scripts, or hold U+FFFF.
    {"gif_header", "GIF89a0\0<\0\xe7\0\0\n\n\fBBD\x86\x86\x84\xa6\xa6\xa4\xba\xba\xb4\xca\xca\xc4\xd6\xd6\xd4\xde\xde\xdcVVT62,"
                   "\xe6\xe6\xe4" "ff"s, Failure::none},
    {"gif_palette_of_ffff", "GIF89aD\0d\0\xf7\xff\0\xff\xff\xff\xff\xff\xcc\xff\xff\x99\xff\xff"s, Failure::none},
    {"utf16be_then_ffff", "\0f\0o\0o\0\n\0b\0a\0r\xff\xff\0\n"s, Failure::none},
    // Text of every code page, and UTF-8, has no NUL: never refused.
    {"cp437_rule", std::string(62, '\xc4') + "\r\n", Failure::none},
    {"cp437_frame", "\xc9" + std::string(62, '\xcd') + "\xbb", Failure::none},
    {"shift_jis_prose",
     "\x83\x41\x83\x62\x83\x76\x83\x8d\x81\x5b\x83\x68\x82\xcc\x8f\x80\x94\xf5\x82\xcc\x88\xea\x95\x94\x82\xf0\x82\xc8"
     "\x82\xb7\x81\x41\x90\xb6\x90\xac\x82\xb3\x82\xea\x82\xbd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x83\x8a\x83\x58",
     Failure::none},
    {"gbk_without_punctuation",
     "\xd6\xd0\xce\xc4\xd7\xd6\xb7\xfb\xb2\xe2\xca\xd4\xc3\xbb\xd3\xd0\xb1\xea\xb5\xe3\xb7\xfb\xba\xc5\xb5\xc4\xd2\xbb"
     "\xb6\xce\xbb\xb0\xd4\xda\xd5\xe2\xc0\xef\xd0\xb4\xcf\xc2\xc8\xa5\xd6\xb1\xb5\xbd\xcc\xee\xc2\xfa\xd5\xfb\xb8\xf6",
     Failure::none},
    {"euc_kr_without_spaces",
     "\xc7\xd1\xb1\xb9\xbe\xee\xb6\xe7\xbe\xee\xbe\xb2\xb1\xe2\xbe\xf8\xc0\xcc\xbe\xb4\xb9\xae\xc0\xe5\xc0\xba\xc0\xcc"
     "\xb7\xb8\xb0\xd4\xb0\xe8\xbc\xd3\xc0\xcc\xbe\xee\xc1\xfd\xb4\xcf\xb4\xd9\xb8\xb6\xc1\xf6\xb8\xb7",
     Failure::none},
    {"utf8_cyrillic_without_a_space",
     "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\xd1\x81\xd1\x82\xd0\xb2\xd1\x83\xd0\xb5\xd0\xbc"
     "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\xd1\x81\xd1\x82\xd0\xb2\xd1\x83\xd0\xb5\xd0\xbc",
     Failure::none},
    {"eight_bytes_of_ascii", "a\nb\x1a" "c\nd\n", Failure::none},
    {"letters_in_pairs", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo", Failure::none},
    {"base64", "aGVsbG8gd29ybGQgaGVsbG8gd29ybGQgaGVsbG8gd29ybGQgaGVsbG8gd29ybGQg", Failure::none},
    // UTF-32 without a mark.
    {"utf32le_unmarked", "a\0\0\0b\0\0\0"s, Failure::utf32_input},
    {"utf32be_unmarked", "\0\0\0a\0\0\0b\0\0\0\n"s, Failure::utf32_input},
    {"utf32_one_code_is_too_short", "a\0\0\0"s, Failure::none},
    {"utf32_nul_code", "a\0\0\0\0\0\0\0b\0\0\0"s, Failure::none},
    {"int32_numbers_are_no_text", "\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0"s, Failure::none},
    {"utf32le_latin_and_cjk", "a\0\0\0bc\0\0"s, Failure::utf32_input},
    {"utf32le_cyrillic", "\x1f\x04\0\0\x40\x04\0\0\x38\x04\0\0\x32\x04\0\0 \0\0\0\x3c\x04\0\0\n\0\0\0"s, Failure::utf32_input},
    {"utf32be_cjk", "\0\0\x4e\x2d\0\0\x65\x87\0\0\x5b\x57\0\0\x7b\x26"s, Failure::utf32_input},
    {"utf32le_greek", "\x9a\x03\0\0\xb1\x03\0\0\xbb\x03\0\0\xb7\x03\0\0"s, Failure::utf32_input},
    {"utf32le_emoji_beside_ascii", "\x00\xf6\x01\0 \0\0\0o\0\0\0k\0\0\0"s, Failure::utf32_input},
    {"utf32_beyond_u10ffff", "a\0\0\0b\0\x11\0"s, Failure::none},
    {"utf32_ffff", "a\0\0\0\xff\xff\0\0"s, Failure::none},
    // Offsets in a table of 32-bit numbers: codes of many scripts.
    {"int32_offsets_of_a_cache", "\0\x01\0\0\0\0\0\x0c\0\x01\xdd\x64\0\0\x02\x2d\0\0\x08\xc4\0\0\x09\xfc\0\0\x0a\x98\0\0\x0b\x0c"s,
     Failure::none},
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
        if (encoding::LOOK < 64 && row.head.size() > encoding::LOOK) continue;
        EXPECT_EQ(row.refused, encoding::refusal(row.head.data(), static_cast<Size>(row.head.size()))) << row.name;
    }
}

// Only the first LOOK bytes are judged: what comes after them does not
// change the answer.
TEST(Encoding, JudgesTheFirstBytesOnly) {
    std::string text = pairs(encoding::LOOK) + "no pairs from here on";
    EXPECT_EQ(Failure::utf16_input, encoding::refusal(text.data(), static_cast<Size>(text.size())));
    text = std::string(encoding::LOOK, 'n') + pairs(200);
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

const UndecidedCase UNDECIDED[] = {
    {"ff_may_begin_a_mark", "\xff", true, true},
    {"ff_fe_may_begin_utf32s", "\xff\xfe", true, true},
    {"ff_fe_nul_may_begin_utf32s", "\xff\xfe\0"s, true, true},
    {"four_bytes_decide_the_mark", "\xff\xfe\0\0"s, false, true},
    {"fe", "\xfe", true, true},
    {"nul", "\0"s, true, true},
    {"two_nuls_may_begin_utf32be", "\0\0"s, true, true},
    {"nul_then_text", "\0a"s, false, true},
    {"text", "a", false, true},
    {"text_then_nul", "a\0"s, false, true},
    {"two_letters_may_be_an_ideograph", "ab", false, true},
    {"any_pair_may_be_followed_by_nuls", ". ", false, true},
    {"pairs_so_far", "a\0b\0c\0"s, false, true},
    {"utf32_so_far", "a\0\0\0b\0"s, false, true},
    {"utf32_may_go_on_above_the_first_plane", "a\0\0\0\0\0"s, false, true},
    {"text_of_8_bit_may_be_followed_by_nuls", "caf\xe9 au lait", false, true},
    {"nul_code_on_both_sides", "a\0\0\0\0\0\0\0"s, false, false},
    {"u_ffff_on_both_sides", "\xff\xff\0\0\0\0"s, false, false},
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

// The check against the model, written from the rule, on heads of every
// length up to past the look: NULs in many places, and the high bytes
// where the rule draws its lines (scripts, CJK, surrogates, U+FFFF,
// planes).
TEST(Encoding, AgreesWithTheModel) {
    static constexpr unsigned char BYTES[] = {0,    0,    0,    0,    'a',  'b',  ' ',  '\n', '\r', 0x01, 0x02, 0x04,
                                              0x10, 0x11, 0x1f, 0x20, 0x26, 0x30, 0x4e, 0x7f, 0x80, 0x9f, 0xa0, 0xab,
                                              0xac, 0xd7, 0xd8, 0xdc, 0xdf, 0xe0, 0xf9, 0xfa, 0xfe, 0xff, 0x67, 0x1a};
    std::uint64_t state = 40;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    for (int round = 0; round < 200000; ++round) {
        std::string head(8 + next() % 72, '\0');
        // Pairs or fours of one shape, so that the rules are met as often
        // as they are missed.
        const std::size_t period = next() % 3 == 0 ? 4 : 2;
        const unsigned char fixed = BYTES[next() % sizeof BYTES];
        const std::size_t at = next() % period;
        for (std::size_t i = 0; i < head.size(); ++i) {
            const bool keep = i % period == at && next() % 8 != 0;
            head[i] = static_cast<char>(keep ? fixed : BYTES[next() % sizeof BYTES]);
        }
        const bool refused = encoding::refusal(head.data(), static_cast<Size>(head.size())) != Failure::none;
        ASSERT_EQ(model::refused(head), refused) << test::hex_dump(head);
    }
}

}  // namespace
