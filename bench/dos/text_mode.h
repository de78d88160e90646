// DOS text mode alone, in the 386's string instructions, for the DOS
// yardsticks: reads of READ_SIZE bytes (the programs' buffer size unless
// the build says), the Ctrl-Z that ends the input and
// every carriage return found with `repne scasb` and closed up with
// `rep movsw`, and line feeds written as CR LF, a span a move. No error
// handling and no limits but the job's; it is timed, not shipped.
#pragma once

#include <cstdint>

#include "platform/system/dos/int21.h"
#include "platform/scan/string_ops.h"

namespace yardstick {

#ifdef READ_SIZE
inline constexpr std::uint16_t READ_BYTES = READ_SIZE;
#else
inline constexpr std::uint16_t READ_BYTES = platform::BUFFER_SIZE;
#endif

using platform::string_ops::find;
using platform::string_ops::move;
using Size = std::uint16_t;

inline char in[READ_BYTES];
inline char out[READ_BYTES];
inline Size filled;
inline bool ended;

inline void flush() {
    (void)platform::dos::write_handle(1, out, filled);
    filled = 0;
}

// The next read, as text: how many bytes of `in` it left, 0 at the end.
inline Size read_text() {
    while (!ended) {
        const platform::dos::Result got = platform::dos::read_handle(0, in, READ_BYTES);
        if (got.failed || got.value == 0) break;
        const char* end = find(in, got.value, '\x1a');
        ended = end != in + got.value;
        char* kept = find(in, static_cast<Size>(end - in), '\r');
        for (const char* at = kept; at < end;) {
            ++at;
            move(kept, at, static_cast<Size>(find(at, static_cast<Size>(end - at), '\r') - at));
        }
        if (kept != in) return static_cast<Size>(kept - in);
    }
    ended = true;
    return 0;
}

// text[0, size), which holds no line feed.
inline void put_span(const char* text, Size size) {
    for (;;) {
        const auto room = static_cast<Size>(READ_BYTES - filled);
        char* to = out + filled;
        if (size <= room) {
            move(to, text, size);
            filled = static_cast<Size>(filled + size);
            return;
        }
        move(to, text, room);
        filled = READ_BYTES;
        size = static_cast<Size>(size - room);
        flush();
    }
}

inline void put_line_end() {
    if (filled > READ_BYTES - 2) flush();
    out[filled++] = '\r';
    out[filled++] = '\n';
}

// text[0, size), a line feed as CR LF.
inline void put_text(const char* text, Size size) {
    const char* const end = text + size;
    for (;;) {
        const char* feed = find(text, static_cast<Size>(end - text), '\n');
        put_span(text, static_cast<Size>(feed - text));
        if (feed == end) return;
        put_line_end();
        text = feed + 1;
    }
}

}  // namespace yardstick
