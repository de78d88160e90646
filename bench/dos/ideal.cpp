// The yardstick for each DOS program's speed: the job done in the plainest
// fast loop, a byte at a time in one pass, with no stream layer: 512-byte
// reads, DOS text mode (CR dropped, Ctrl-Z ends the input), the job, and
// CR LF written 512 bytes at a time. Built once a job: IDEAL_JOB 1 trims,
// 2 cuts 17 columns, 3 strips comments. No error handling and no limits
// but the job's own; it is timed, not shipped.
#include <cstdint>

#include "platform/dos/int21.h"

namespace {

using platform::dos::read_handle;
using platform::dos::write_handle;

char in[512];
char out[512];
std::uint16_t filled;

void flush() {
    (void)write_handle(1, out, filled);
    filled = 0;
}

inline void put(char c) {
    if (filled > 510) flush();
    if (c == '\n') out[filled++] = '\r';
    out[filled++] = c;
}

#if IDEAL_JOB == 1
char line[1000];
std::uint16_t length;  // bytes of the line kept, at most 998
std::uint16_t last;    // end of the line up to its last non-blank
inline void job(char c) {
    if (c == '\n') {
        for (std::uint16_t i = 0; i < last; ++i) put(line[i]);
        if (last > 0) put('\n');
        length = last = 0;
    } else if (length < 998) {
        line[length++] = c;
        if (c != ' ' && c != '\t') last = length;
    }
}
inline void end() {
    if (last > 0) job('\n');
}
#elif IDEAL_JOB == 2
std::uint16_t column;
bool in_line;
inline void job(char c) {
    in_line = true;
    if (c == '\n') {
        put('\n');
        column = 0;
        in_line = false;
    } else if (column < 17) {
        ++column;
    } else {
        put(c);
    }
}
inline void end() {
    if (in_line) put('\n');
}
#else
// 0 text, 1 after a slash, 2 in a comment, 3 in a comment after a star
std::uint8_t state;
inline void job(char c) {
    switch (state) {
    case 0:
        if (c == '/') state = 1;
        else put(c);
        break;
    case 1:
        if (c == '*') {
            state = 2;
        } else {
            put('/');
            if (c != '/') {
                put(c);
                state = 0;
            }
        }
        break;
    case 2:
        if (c == '*') state = 3;
        break;
    default:
        if (c == '/') state = 0;
        else if (c != '*') state = 2;
        break;
    }
}
inline void end() {
    if (state == 1) put('/');
}
#endif

}  // namespace

int main(int, char**) {
    for (;;) {
        const platform::dos::Result got = read_handle(0, in, sizeof in);
        if (got.failed || got.value == 0) break;
        std::uint16_t i = 0;
        for (; i < got.value; ++i) {
            const char c = in[i];
            if (c == '\x1a') break;
            if (c != '\r') job(c);
        }
        if (i < got.value) break;
    }
    end();
    flush();
    return 0;
}
