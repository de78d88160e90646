// The values the scanning module's operations pass: shared by the face the
// streams call (scan.h) and the forms behind it (kernels.h).
#pragma once

#include "platform/config.h"

namespace platform {

// Bytes that a stream buffer keeps after its data, readable and writable,
// for the whole-block loads and stores of the block loops.
inline constexpr Size SCAN_SLACK = COMPACT ? 0 : 128;

// The blocks of the step back over a line's trailing blanks: from the one
// that ends at the line's end, back to the one at its start (scan.h,
// non_blank_length).
inline constexpr Size LINE_BLOCK = 16;

// How far a copy got: bytes taken from its source, bytes filled in its
// destination.
struct Copied {
    Size taken;
    Size filled;
};

// A copy that writes line feeds as CR LF stops when fewer bytes of room
// than this are left: a CR LF is never split.
inline constexpr Size COPY_RESERVE = 2;

// Where a search stopped, and how many of the bytes it passed on the way
// were the one it counts.
struct Found {
    Size at;
    Size counted;
};

// What DOS text-mode input made of a buffer.
struct DosInput {
    Size length;  // bytes kept at the front
    Size used;    // bytes of the span taken: all, or up to and with the Ctrl-Z
    bool ctrl_z;  // a Ctrl-Z was met: the input ends after those bytes
};

}  // namespace platform
