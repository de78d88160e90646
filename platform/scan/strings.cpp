// The form of the 16-bit build: every operation as a few searches and
// moves over whole spans, which the 386 does with its string instructions
// (string_ops.h), not as a test per byte. Elsewhere it runs on the plain
// C++ stand-ins of those instructions, as one more form under test.
#include "platform/scan/string_ops.h"
#include "platform/scan/kernels.h"
#include "platform/text_mode.h"

namespace platform::scan_kernels {

namespace {

using string_ops::find;
using string_ops::move;

using text_mode::CARRIAGE_RETURN;
using text_mode::CTRL_Z;
using text_mode::LINE_FEED;

[[nodiscard]] Size distance(const char* from, const char* to) noexcept { return static_cast<Size>(to - from); }

}  // namespace

namespace strings {

Size find_byte(const char* bytes, Size size, char byte) noexcept { return distance(bytes, find(bytes, size, byte)); }

// The span before the delimiter goes over a line at a time in text mode,
// each line feed as CR LF. A byte that is not one needs COPY_RESERVE bytes
// of room left before it, as in the reference: it goes before `last`.
Copied copy_text_until(const char* from, Size size, char delimiter, char* to, Size room) noexcept {
    if (room < COPY_RESERVE) return {0, 0};
    const char* const start = from;
    const char* const end = find(from, size, delimiter);
    char* out = to;
    char* const last = to + room - (COPY_RESERVE - 1);
    while (from < end && out < last) {
        Size span = distance(from, end);
        if (DOS_TEXT_MODE) {
            span = distance(from, find(from, span, LINE_FEED));
            if (span == 0) {
                out += text_mode::store_line_end(out);
                ++from;
                continue;
            }
        }
        if (span > distance(out, last)) span = distance(out, last);
        move(out, from, span);
    }
    return {distance(start, from), distance(to, out)};
}

// The Ctrl-Z first, then the spans between carriage returns, each moved
// down over the ones dropped before it.
DosInput translate_dos_input(char* bytes, Size size) noexcept {
    const char* const text_end = find(bytes, size, CTRL_Z);
    char* kept = find(bytes, distance(bytes, text_end), CARRIAGE_RETURN);
    for (const char* at = kept; at < text_end;) {
        ++at;  // past the carriage return
        move(kept, at, distance(at, find(at, distance(at, text_end), CARRIAGE_RETURN)));
    }
    const Size length = distance(bytes, kept);
    const Size text = distance(bytes, text_end);
    if (text < size) return {length, static_cast<Size>(text + 1), true};
    return {length, size, false};
}

Found find_byte_counting(const char* bytes, Size size, char byte, char counted) noexcept {
    const char* const end = find(bytes, size, byte);
    Size count = 0;
    for (const char* at = find(bytes, distance(bytes, end), counted); at < end; ++count) {
        ++at;
        at = find(at, distance(at, end), counted);
    }
    return {distance(bytes, end), count};
}

}  // namespace strings

constinit const Kernel STRINGS = PLATFORM_SCAN_KERNEL("strings", runs_everywhere, strings);

}  // namespace platform::scan_kernels
