#include "platform/engine/encoding.h"

#include <cstdint>

namespace platform::encoding {

namespace {

[[nodiscard]] unsigned byte(const char* bytes, Size i) noexcept { return static_cast<unsigned char>(bytes[i]); }

// Printable ASCII, or a control of text: tab, line ends, form feed.
[[nodiscard]] bool text_byte(unsigned c) noexcept { return c >= 0x20 ? c < 0x7f : c >= '\t' && c <= '\r'; }

// The scripts of text beyond Latin-1, told by the code's bits from the
// eighth up (a UTF-16 unit's high byte), each a bit of a set: each
// alphabet of its own (Latin Extended-A and -B as one); symbols and
// punctuation (with what surrogates and the first plane above bring:
// emoji); CJK (its punctuation and kana, the common ideographs and those
// of the planes above, fullwidth forms); Hangul; and the rest, seldom
// seen, each of its own.
using Scripts = std::uint64_t;
constexpr unsigned SYMBOLS = 32;
constexpr unsigned CJK = 33;
constexpr unsigned HANGUL = 34;
constexpr unsigned SELDOM = 35;
[[nodiscard]] unsigned script(std::uint32_t code_high) noexcept {
    // Plane 1 for emoji; the others hold ideographs, or next to nothing.
    if (code_high >= 0x100) return code_high < 0x200 ? SYMBOLS : CJK;
    if (code_high < 0x20) return code_high == 2 ? 1 : static_cast<unsigned>(code_high);
    if (code_high < 0x30 || (code_high >= 0xd8 && code_high <= 0xdf)) return SYMBOLS;
    if (code_high == 0x30 || (code_high >= 0x4e && code_high < 0xa0) || code_high == 0xff) return CJK;
    if (code_high >= 0xac && code_high <= 0xd7) return HANGUL;
    // Each of its own, as far as its last four bits tell, for text keeps
    // to one: the rarer ideographs, Yi, the private use area, the
    // presentation forms. (The high bytes of UTF-8 and of 8-bit text, read
    // in pairs, fall here often, and on many.)
    return SELDOM + (code_high & 15);
}

// Text beyond Latin-1 keeps to a script and its punctuation: no more than
// two scripts come by in a few lines. Bytes read as code units that are
// not text spread over all of them.
[[nodiscard]] bool too_many(Scripts seen) noexcept {
    // Without its lowest two, the set is still not empty.
    seen &= seen - 1;
    return (seen & (seen - 1)) != 0;
}

// Judges bytes[0, size) as code units of `width` bytes, 2 or 4, the lowest
// byte of each at `low_at` and the others after it or, from 3, before it.
// `so_far`: whether the whole units so far, however few, leave the answer
// open.
//
// What UTF-16 is told by: a character below U+0100 has a NUL for its high
// byte, so that text with any of them has NULs on one side of its pairs,
// and next to none on the other: only CJK characters such as U+3000 and
// U+4E00 have a low byte of 0 and are common. Text in an 8-bit or
// double-byte code page, UTF-8 among them, has no NUL at all, or a few
// here and there; where they all fall on one side, the bytes between them
// still pair up as 8-bit text does, printable ASCII bytes and line ends
// (and a NUL after one), which units of text beyond Latin-1 seldom are.
//
// UTF-32 has a NUL for its top byte and at most 10 in the next, so two or
// three NULs in every four bytes at fixed places, where text of any code
// page has few NULs or none.
//
// Either way no unit may be U+0000, U+FFFE or U+FFFF (nor, in UTF-32, a
// surrogate); three in four of those below U+0100 must be ASCII text
// (a line of CJK text has its spaces, digits and line ends, and 8-bit
// text read in pairs its letters from A0 up); and where those from U+0100
// up are the most, they keep to their scripts.
[[nodiscard]] bool unicode(const char* bytes, Size size, Size width, Size low_at, bool so_far) noexcept {
    // From each unit's lowest byte to its highest.
    const int up = low_at == 0 ? 1 : -1;
    Size latin1 = 0;       // units below U+0100, a NUL for their high byte
    Size latin1_text = 0;  // of them, characters of text
    Size other = 0;        // units from U+0100 up
    Size nul_low = 0;      // of them, with a low byte of 0, but CJK ones
    Size pairs = 0;        // of them, an ASCII byte of text and another or a NUL
    Scripts scripts = 0;
    for (Size i = 0; i + width <= size; i = static_cast<Size>(i + width)) {
        const char* at = bytes + i + low_at;
        std::uint32_t high = static_cast<unsigned char>(at[up]);
        if (width == 4) {
            const unsigned plane = static_cast<unsigned char>(at[2 * up]);
            if (at[3 * up] != '\0' || plane > 0x10 || (plane == 0 && high >= 0xd8 && high <= 0xdf)) return false;
            high |= plane << 8;
        }
        const unsigned low = static_cast<unsigned char>(at[0]);
        const std::uint32_t code = high << 8 | low;
        if (code == 0 || (code & 0xfffe) == 0xfffe) return false;
        if (high == 0) {
            ++latin1;
            if (text_byte(low)) ++latin1_text;
            continue;
        }
        ++other;
        const unsigned seen = script(high);
        scripts |= Scripts{1} << seen;
        if (low == 0 && seen != CJK && seen != HANGUL) ++nul_low;
        if (text_byte(static_cast<unsigned>(high)) && (text_byte(low) || low == 0)) ++pairs;
    }
    if (so_far) return true;
    if (latin1_text * 4 < latin1 * 3 || (latin1 < other && too_many(scripts))) return false;
    return width == 4 || (latin1 > 0 && nul_low * 3 <= latin1 && !(pairs * 4 > other * 3 && latin1 <= other));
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
    if (unicode(bytes, size, 2, 1, so_far) || unicode(bytes, size, 2, 0, so_far)) return Failure::utf16_input;
    if (unicode(bytes, size, 4, 0, so_far) || unicode(bytes, size, 4, 3, so_far)) return Failure::utf32_input;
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
    return judged == Failure::utf32_input && count < LOOK && count % 4 != 0 ? Failure::none : judged;
}

}  // namespace platform::encoding
