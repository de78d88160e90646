#include "platform/encoding.h"

namespace platform::encoding {

namespace {

[[nodiscard]] unsigned byte(const char* bytes, Size i) noexcept { return static_cast<unsigned char>(bytes[i]); }

// Whether a NUL stands at every second place of bytes[0, size) and only
// there, as in UTF-16 text of ASCII characters: first or second in each
// pair, as bytes[0] shows.
[[gnu::cold]] [[nodiscard]] bool pairs_regular(const char* bytes, Size size) noexcept {
    const bool nul_first = bytes[0] == '\0';
    for (Size i = 0; i < size; ++i)
        if ((i % 2 == 0) == nul_first ? bytes[i] != '\0' : bytes[i] == '\0') return false;
    return true;
}

// UTF-16 text without a mark, from the first 8 to LOOK bytes.
[[gnu::cold]] [[nodiscard]] bool looks_like_utf16(const char* bytes, Size size) noexcept {
    if (size > LOOK) size = LOOK;
    if (size < 8 || !pairs_regular(bytes, size)) return false;
    Size codes = 0;
    Size other = 0;
    for (Size i = 0; i < size; ++i) {
        const unsigned c = byte(bytes, i);
        if (c == 0) continue;
        ++codes;
        if (c >= 0x20 ? c >= 0x7f : c < '\t' || c > '\r') ++other;
    }
    return other * 4 <= codes;
}

}  // namespace

[[gnu::cold]] bool mark_unfinished(const char* bytes, Size count) noexcept {
    // FF FE 00 00 begins with UTF-16's FF FE.
    const unsigned first = byte(bytes, 0);
    return count < LOOK && count < 4 && (first >= 0xfe || (first == 0 && (count < 2 || bytes[1] == '\0')));
}

[[gnu::cold]] bool pairs_unfinished(const char* bytes, Size count) noexcept {
    return count < LOOK && pairs_regular(bytes, count);
}

[[gnu::cold]] Failure refusal(const char* bytes, Size count) noexcept {
    if (count >= 2 && byte(bytes, 0) == 0xfe && byte(bytes, 1) == 0xff) return Failure::utf16_input;
    if (count >= 2 && byte(bytes, 0) == 0xff && byte(bytes, 1) == 0xfe) {
        return count >= 4 && byte(bytes, 2) == 0 && byte(bytes, 3) == 0 ? Failure::utf32_input : Failure::utf16_input;
    }
    if (count >= 4 && byte(bytes, 0) == 0 && byte(bytes, 1) == 0 && byte(bytes, 2) == 0xfe && byte(bytes, 3) == 0xff) {
        return Failure::utf32_input;
    }
    return looks_like_utf16(bytes, count) ? Failure::utf16_input : Failure::none;
}

}  // namespace platform::encoding
