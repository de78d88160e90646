#include "platform/encoding.h"

#include <cstdint>

namespace platform::encoding {

namespace {

[[nodiscard]] unsigned byte(const char* bytes, Size i) noexcept { return static_cast<unsigned char>(bytes[i]); }

// Printable ASCII, or a control of text: tab, line ends, form feed.
[[nodiscard]] bool text_byte(unsigned c) noexcept { return c >= 0x20 ? c < 0x7f : c >= '\t' && c <= '\r'; }

// A character of text: a text byte's, or one from U+00A0 on that is no
// surrogate.
[[nodiscard]] bool text_code(std::uint32_t code) noexcept {
    return code < 0x80 ? text_byte(code) : code >= 0xa0 && (code < 0xd800 || code > 0xdfff);
}

// The scripts of text beyond Latin-1, told by the code's bits from the
// eighth up (a UTF-16 unit's high byte): each alphabet of its own (Latin
// Extended-A and -B as one), symbols and punctuation (with what
// surrogates and the first plane above bring: emoji), CJK (its
// punctuation and kana, ideographs of every plane, Hangul, fullwidth
// forms), and the rest, seldom seen, as one.
enum Script : unsigned { SYMBOLS = 0x20, CJK = 0x30, SELDOM = 0xa0 };
[[nodiscard]] unsigned script(std::uint32_t code_high) noexcept {
    if (code_high >= 0x100) return code_high < 0x200 ? SYMBOLS : code_high < 0x400 ? CJK : SELDOM;
    if (code_high == 2) return 1;
    if (code_high < 0x20) return code_high;
    if (code_high < 0x30 || (code_high >= 0xd8 && code_high <= 0xdf)) return SYMBOLS;
    if (code_high < 0xa0 || (code_high >= 0xac && code_high <= 0xd7) || code_high == 0xf9 || code_high == 0xfa ||
        code_high == 0xff) {
        return CJK;
    }
    return SELDOM;
}

// Text beyond Latin-1 keeps to a script and its punctuation: no more than
// two scripts come by in a few lines. Bytes read as code units that are
// not text spread over all of them.
class Scripts {
public:
    void add(std::uint32_t code_high) noexcept {
        const unsigned seen = script(code_high);
        if (seen == first_ || seen == second_) return;
        if (first_ == 0) {
            first_ = seen;
        } else if (second_ == 0) {
            second_ = seen;
        } else {
            too_many_ = true;
        }
    }
    [[nodiscard]] bool too_many() const noexcept { return too_many_; }

private:
    unsigned first_ = 0;
    unsigned second_ = 0;
    bool too_many_ = false;
};

// What UTF-16 is told by: a character below U+0100 has a NUL for its high
// byte, so that text with any of them has NULs on one side of its pairs,
// and next to none on the other: only CJK characters such as U+3000 and
// U+4E00 have a low byte of 0 and are common. Text in an 8-bit or
// double-byte code page, UTF-8 among them, has no NUL at all, or a few
// here and there; where they all fall on one side, the bytes between them
// still pair up as 8-bit text does, printable ASCII bytes and line ends
// (and a NUL after one), which units of text beyond Latin-1 seldom are. Where those
// characters are the most, they keep to their scripts. Judged with the
// high byte at `high_at` in each pair. `so_far`: whether the units so
// far, however few, leave the answer open.
[[nodiscard]] bool utf16(const char* bytes, Size size, Size high_at, bool so_far) noexcept {
    Size nul_high = 0;       // units with a high byte of 0: U+0001 to U+00FF
    Size nul_high_text = 0;  // of them, characters of text
    Size other = 0;          // the rest
    Size nul_low = 0;        // of them, with a low byte of 0, but CJK ones
    Size pairs = 0;          // of them, an ASCII byte of text and another or a NUL
    Scripts scripts;
    for (Size i = 0; i + 1 < size; i = static_cast<Size>(i + 2)) {
        const unsigned high = byte(bytes, static_cast<Size>(i + high_at));
        const unsigned low = byte(bytes, static_cast<Size>(i + 1 - high_at));
        // U+FFFE and U+FFFF are no characters at all.
        if (high == 0xff && low >= 0xfe) return false;
        if (high == 0) {
            // U+0000 is no character of text.
            if (low == 0) return false;
            ++nul_high;
            if (text_code(low)) ++nul_high_text;
        } else {
            ++other;
            if (low == 0 && script(high) != CJK) ++nul_low;
            if (text_byte(high) && (text_byte(low) || low == 0)) ++pairs;
            scripts.add(high);
        }
    }
    if (so_far) return true;
    return nul_high > 0 && nul_high_text * 4 >= nul_high * 3 && nul_low * 3 <= nul_high &&
           !(pairs * 4 > other * 3 && nul_high <= other) && !(nul_high < other && scripts.too_many());
}

// UTF-32 has a NUL for its top byte and at most 10 in the next, so two or
// three NULs in every four bytes at fixed places, where text of any code
// page has few NULs or none. Judged with the lowest byte of each code at
// `low_at`, 0 or 3: none may be U+0000, three in four must be characters
// of text, and where those beyond Latin-1 are the most, they keep to their
// scripts. `so_far`: whether the bytes so far, however few, leave the
// answer open.
[[nodiscard]] bool utf32(const char* bytes, Size size, Size low_at, bool so_far) noexcept {
    // The byte of each code `place` bytes above its lowest.
    const auto at = [bytes, low_at](Size i, Size place) {
        return byte(bytes, static_cast<Size>(low_at == 0 ? i + place : i + 3 - place));
    };
    Size codes = 0;
    Size other = 0;
    Size latin1 = 0;
    Scripts scripts;
    for (Size i = 0; i + 4 <= size; i = static_cast<Size>(i + 4)) {
        const std::uint32_t high = at(i, 1) | static_cast<std::uint32_t>(at(i, 2)) << 8;
        const std::uint32_t code = high << 8 | at(i, 0);
        if (at(i, 3) != 0 || at(i, 2) > 0x10 || code == 0 || (code & 0xfffe) == 0xfffe) return false;
        ++codes;
        if (!text_code(code)) ++other;
        if (high == 0) {
            ++latin1;
        } else {
            scripts.add(high);
        }
    }
    if (so_far) {
        // A code begun: its top bytes as far as they go.
        const Size begun = static_cast<Size>(size % 4);
        const Size i = static_cast<Size>(size - begun);
        if (low_at == 0) return begun < 3 || at(i, 2) <= 0x10;
        return begun == 0 || (byte(bytes, i) == 0 && (begun < 2 || byte(bytes, static_cast<Size>(i + 1)) <= 0x10));
    }
    return other * 4 <= codes && !(latin1 * 2 < codes && scripts.too_many());
}

// Judges bytes[0, size) as the start of UTF-16 or UTF-32 text without a
// mark, in either byte order, and gives the failure that refuses it, or
// none; or, `so_far`, whether more bytes may still make it one (any
// failure then stands for yes).
[[gnu::cold]] [[nodiscard]] Failure unmarked(const char* bytes, Size size, bool so_far) noexcept {
    if constexpr (COMPACT) {
        // UTF-16 of ASCII text alone: bytes[0] shows which byte of each
        // pair is the high one, a NUL.
        const Size high_at = bytes[0] == '\0' ? 0 : 1;
        Size other = 0;
        for (Size i = 0; i + 1 < size; i = static_cast<Size>(i + 2)) {
            const unsigned low = byte(bytes, static_cast<Size>(i + 1 - high_at));
            if (bytes[i + high_at] != '\0' || low == 0) return Failure::none;
            if (!text_byte(low)) ++other;
        }
        return so_far || other * 4 <= size / 2 ? Failure::utf16_input : Failure::none;
    }
    if (utf16(bytes, size, 0, so_far) || utf16(bytes, size, 1, so_far)) return Failure::utf16_input;
    if (utf32(bytes, size, 0, so_far) || utf32(bytes, size, 3, so_far)) return Failure::utf32_input;
    return Failure::none;
}

}  // namespace

[[gnu::cold]] bool mark_unfinished(const char* bytes, Size count) noexcept {
    // FF FE 00 00 begins with UTF-16's FF FE.
    const unsigned first = byte(bytes, 0);
    return count < LOOK && count < 4 && (first >= 0xfe || (first == 0 && (count < 2 || bytes[1] == '\0')));
}

[[gnu::cold]] bool unmarked_unfinished(const char* bytes, Size count) noexcept {
    return count < LOOK && unmarked(bytes, count, true) != Failure::none;
}

[[gnu::cold]] Failure refusal(const char* bytes, Size count) noexcept {
    if (count >= 2 && byte(bytes, 0) == 0xfe && byte(bytes, 1) == 0xff) return Failure::utf16_input;
    if (count >= 2 && byte(bytes, 0) == 0xff && byte(bytes, 1) == 0xfe) {
        return count >= 4 && byte(bytes, 2) == 0 && byte(bytes, 3) == 0 ? Failure::utf32_input : Failure::utf16_input;
    }
    if (count >= 4 && byte(bytes, 0) == 0 && byte(bytes, 1) == 0 && byte(bytes, 2) == 0xfe && byte(bytes, 3) == 0xff) {
        return Failure::utf32_input;
    }
    // Input that is all in its first bytes is whole code units: a length
    // that is not even is no UTF-16 (nor UTF-32).
    if (count < 8 || (count < LOOK && count % 2 != 0)) return Failure::none;
    if (count > LOOK) count = LOOK;
    const Failure judged = unmarked(bytes, count, false);
    // Only the full build knows UTF-32 without a mark.
    if (!COMPACT && judged == Failure::utf32_input && count < LOOK && count % 4 != 0) return Failure::none;
    return judged;
}

}  // namespace platform::encoding
