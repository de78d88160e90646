// The string instructions, for the 16-bit builds: a search and a move at a
// few cycles a byte, where a loop of ordinary instructions takes several.
// The 386 build writes them here; the 8086 build, which reaches the CPU
// through C, has its C compiler make two calls into the instructions
// themselves (platform/system/dos/8086/watcom.h). On every other CPU the same
// operations in plain C++, with the same results, so that the form built
// on them (strings.cpp) runs in the tests on any machine. Both leave
// their pointers where the instructions leave DI and SI, which spares the
// callers the sums.
//
// A .COM program has one segment, so ES is DS, and the start-up code
// clears the direction flag, as the compiler expects of it anyway.
#pragma once

#include "platform/config.h"

namespace platform::string_ops {

// 16-bit code for the 386 writes them in place; the 8086 build says so.
#if PLATFORM_COMPACT && defined(__i386__)
#define PLATFORM_STRING_INSTRUCTIONS 1
#else
#define PLATFORM_STRING_INSTRUCTIONS 0
#endif
#ifndef PLATFORM_DOS_8086
#define PLATFORM_DOS_8086 0
#endif

#if PLATFORM_DOS_8086
// `repne scasb` from `at`, over `size` bytes: where DI stops, back on the
// byte when it is `byte`.
extern "C" char* dos_find(const char* at, Size size, char byte) noexcept;
// `rep movsw` and the odd byte: DI past the copy.
extern "C" char* dos_move(char* to, const char* from, Size size) noexcept;
#endif

// The first `byte` in at[0, size), or at + size when none is.
template <typename Char>
[[nodiscard]] inline Char* find(Char* at, Size size, char byte) noexcept {
#if PLATFORM_STRING_INSTRUCTIONS
    // `repne scasb` leaves DI past the byte it stopped on; back one when
    // that byte is the one sought. With CX 0 it would leave ZF as it was.
    asm("jcxz 1f\n\t"
        "repne scasb\n\t"
        "jne 1f\n\t"
        "decw %%di\n"
        "1:"
        : "+D"(at), "+c"(size)
        : "a"(byte)
        : "cc", "memory");
    return at;
#elif PLATFORM_DOS_8086
    return at + (dos_find(at, size, byte) - at);
#else
    Char* const end = at + size;
    while (at != end && *at != byte) ++at;
    return at;
#endif
}

// Copies from[0, size) to `to`, first to last, so that `to` may overlap
// the source at or below it; both are left past what was copied.
inline void move(char*& to, const char*& from, Size size) noexcept {
#if PLATFORM_STRING_INSTRUCTIONS
    // A word a step, then the odd byte: after `rep movsw` CX is 0, and the
    // bit shifted out says whether one byte is left.
    asm volatile("shrw $1, %%cx\n\t"
                 "rep movsw\n\t"
                 "adcw %%cx, %%cx\n\t"
                 "rep movsb"
                 : "+D"(to), "+S"(from), "+c"(size)
                 :
                 : "cc", "memory");
#elif PLATFORM_DOS_8086
    to = dos_move(to, from, size);
    from += size;
#else
    if (size > 0) __builtin_memmove(to, from, size);
    to += size;
    from += size;
#endif
}

}  // namespace platform::string_ops
