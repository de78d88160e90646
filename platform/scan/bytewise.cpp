// The reference form: every operation one byte at a time, as the rules say
// it. Every other form is tested against it; the compact build ships only
// its line-feed marks, beside the strings form.
#include "platform/scan/kernels.h"
#include "platform/text_mode.h"

namespace platform::scan_kernels {

namespace {
using text_mode::CARRIAGE_RETURN;
using text_mode::CTRL_Z;
using text_mode::LINE_FEED;
}  // namespace

namespace bytewise {

Size find_byte(const char* bytes, Size size, char byte) noexcept {
    Size i = 0;
    while (i < size && bytes[i] != byte) ++i;
    return i;
}

// The delimiter is neither taken nor stored. A result with taken short of size means that
// from[taken] is the delimiter or that less than COPY_RESERVE of room is left.
Copied copy_text_until(const char* from, Size size, char delimiter, char* to, Size room) noexcept {
    Size taken = 0;
    Size filled = 0;
    while (taken < size && room - filled >= COPY_RESERVE) {
        const char c = from[taken];
        if (c == delimiter) break;
        if (c == LINE_FEED) {
            // One byte taken may fill several here, so the two counts drift apart.
            filled = static_cast<Size>(filled + text_mode::store_line_end(to + filled));
        } else {
            to[filled++] = c;
        }
        ++taken;
    }
    return {taken, filled};
}

// Needs kept <= from: each store then lands at or below the byte just read, and input still ahead
// stays intact. From 0, the bytes a, CR, b, Ctrl-Z, c give {2, 4, true}: two kept, the Ctrl-Z
// counted as consumed, c never looked at.
DosInput translate_from(char* bytes, Size from, Size size, Size kept) noexcept {
    for (Size i = from; i < size; ++i) {
        const char c = bytes[i];
        if (c == CTRL_Z) return {kept, static_cast<Size>(i + 1), true};
        if (c != CARRIAGE_RETURN) bytes[kept++] = c;
    }
    return {kept, size, false};
}

DosInput translate_dos_input(char* bytes, Size size) noexcept { return translate_from(bytes, 0, size, 0); }

bool only_crlf_from(const char* bytes, Size from, Size size, bool after_cr) noexcept {
    for (Size i = from; i < size; ++i) {
        const char c = bytes[i];
        // A line feed wants the CR before it; anything else wants none.
        if (c == LINE_FEED ? !after_cr : after_cr || c == CTRL_Z) return false;
        after_cr = c == CARRIAGE_RETURN;
    }
    // A CR last would be waiting for its line feed.
    return !after_cr;
}

bool only_crlf_line_ends(const char* bytes, Size size, std::uint64_t* crs) noexcept {
    if (!only_crlf_from(bytes, 0, size, false)) return false;
    if (crs != nullptr) mark_words(bytes, size, CARRIAGE_RETURN, crs, 0);
    return true;
}

// Starts at `word` so that a block form can hand over its tail. Whole words are overwritten, with
// zeros past the end: for size 70, word 1 covers 6 bytes and its upper 58 bits are clear.
void mark_words(const char* bytes, Size size, char byte, std::uint64_t* marks, Size word) noexcept {
    for (; word * 64 < size; ++word) {
        std::uint64_t bits = 0;
        const auto end = static_cast<Size>(size - word * 64 < 64 ? size - word * 64 : 64);
        for (Size k = 0; k < end; ++k)
            if (bytes[word * 64 + k] == byte) bits |= std::uint64_t{1} << k;
        marks[word] = bits;
    }
}

void mark_byte(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept {
    mark_words(bytes, size, byte, marks, 0);
}

// The byte found is not tallied, so with byte equal to counted the tally is 0.
Found find_byte_counting(const char* bytes, Size size, char byte, char counted) noexcept {
    Found found{0, 0};
    for (; found.at < size && bytes[found.at] != byte; ++found.at)
        found.counted = static_cast<Size>(found.counted + (bytes[found.at] == counted ? 1 : 0));
    return found;
}

Size step_back_over_blanks(const char* bytes, Size end) noexcept {
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t')) --end;
    return end;
}

}  // namespace bytewise

constinit const Kernel BYTEWISE = PLATFORM_SCAN_KERNEL("bytewise", runs_everywhere, bytewise);

}  // namespace platform::scan_kernels
