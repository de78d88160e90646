#include "platform/encoding.h"

namespace platform::encoding {

namespace {

[[nodiscard]] unsigned byte(const char* bytes, Size i) noexcept { return static_cast<unsigned char>(bytes[i]); }

// Printable ASCII, or a control of text: tab, line ends, form feed.
[[nodiscard]] bool text_byte(unsigned c) noexcept { return c >= 0x20 ? c < 0x7f : c >= '\t' && c <= '\r'; }

// The high bytes of text in one script beside ASCII: Latin Extended (1,
// 2), Greek and Coptic (3), Cyrillic (4), Armenian and Hebrew (5) or
// Arabic (6), one of them alone; or those of CJK: kana (30), ideographs
// (4E to 9F), Hangul (AC to D7) and the fullwidth forms (FF), any of them.
[[nodiscard]] bool one_script(unsigned high) noexcept { return high >= 1 && high <= 6; }
[[nodiscard]] bool cjk(unsigned high) noexcept {
    return high == 0x30 || (high >= 0x4e && high <= 0x9f) || (high >= 0xac && high <= 0xd7) || high == 0xff;
}

// Judges bytes[0, size) as the start of text without a mark, in either
// byte order:
// - UTF-16: code units of ASCII text, three in four of them printable or
//   controls of text, and beside them, at most, those of one script (in
//   the compact build, none). CJK units count where ASCII ones are twice
//   as many, or where a quarter of their low bytes are controls or from 80
//   on, as the low bytes of ideographs fall: 8-bit text read in pairs has
//   letters there, and a NUL here and there at most.
// - UTF-32: three NULs in every four bytes at fixed places, and three in
//   four of the codes beside them printable or controls of text.
// Gives the failure that refuses it, or none; or, `so_far`, whether the
// code units so far, the last as far as it goes, are each one that such
// text may have, whatever their share (any failure then stands for yes).
[[gnu::cold]] [[nodiscard]] Failure unmarked(const char* bytes, Size size, bool so_far) noexcept {
    if constexpr (COMPACT) {
        // ASCII units alone: bytes[0] shows which byte of each pair is the
        // high one, a NUL.
        const Size high_at = bytes[0] == '\0' ? 0 : 1;
        Size other = 0;
        for (Size i = 0; i + 1 < size; i = static_cast<Size>(i + 2)) {
            const unsigned low = byte(bytes, static_cast<Size>(i + 1 - high_at));
            if (bytes[i + high_at] != '\0' || low == 0) return Failure::none;
            if (!text_byte(low)) ++other;
        }
        return so_far || other * 4 <= size / 2 ? Failure::utf16_input : Failure::none;
    }
    for (Size high_at = 0; high_at < 2; ++high_at) {
        bool broken = false;
        bool seen_cjk = false;
        unsigned block = 0;  // the one high byte of 1 to 6, if any
        Size ascii = 0;      // units with a high byte of 0
        Size ascii_other = 0;
        Size high = 0;  // units with another high byte
        Size high_other = 0;
        for (Size i = 0; !broken && i + 1 < size; i = static_cast<Size>(i + 2)) {
            const unsigned h = byte(bytes, static_cast<Size>(i + high_at));
            const unsigned low = byte(bytes, static_cast<Size>(i + 1 - high_at));
            if (h == 0) {
                broken = low == 0;
                ++ascii;
                if (!text_byte(low)) ++ascii_other;
            } else {
                ++high;
                if (low != 0 && !text_byte(low)) ++high_other;
                if (one_script(h) && (block == 0 || block == h) && !seen_cjk) {
                    block = h;
                } else if (cjk(h) && block == 0) {
                    seen_cjk = true;
                } else {
                    broken = true;
                }
            }
        }
        if (broken) continue;
        if (so_far) return Failure::utf16_input;
        if (ascii_other * 4 <= ascii && (high == 0 || block != 0 || ascii >= high * 2 || high_other * 4 >= high)) {
            return Failure::utf16_input;
        }
    }
    for (Size code_at = 0; code_at < 4; code_at = static_cast<Size>(code_at + 3)) {
        bool fits = true;
        Size codes = 0;
        Size other = 0;
        // Whole units, unless the question is of those so far.
        const Size end = so_far ? size : static_cast<Size>(size / 4 * 4);
        for (Size i = 0; i < end; ++i) {
            const bool code = i % 4 == code_at;
            fits = fits && code != (bytes[i] == '\0');
            if (!code) continue;
            ++codes;
            if (!text_byte(byte(bytes, i))) ++other;
        }
        if (fits && (so_far || other * 4 <= codes)) return Failure::utf32_input;
    }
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
