// The parameters the stream engine is built with. One engine serves every
// system; what differs between them is only how wide its counts are, how
// large its buffers, and whether it carries the fast paths. The engine
// asks one question of its build, COMPACT; what differs between systems
// is behind system.h.
//   PLATFORM_COMPACT        small over fast, for the .COM builds: 16-bit
//                           counts, 24 KiB buffers, one scanning form, no
//                           line-feed marks and no block loops
//   PLATFORM_BUFFER_SIZE    bytes in each stream buffer
//   PLATFORM_DOS_TEXT_MODE  0 passes bytes through untranslated
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef PLATFORM_COMPACT
#define PLATFORM_COMPACT 0
#endif
#ifndef PLATFORM_DOS_TEXT_MODE
#define PLATFORM_DOS_TEXT_MODE 1
#endif
#ifndef PLATFORM_BUFFER_SIZE
#if PLATFORM_COMPACT
// A DOS call costs more than the bytes it moves: the .COM's one 64 KiB
// segment holds two buffers of this size beside its code, its line and
// its stack, and a file goes through in a few large reads and writes.
#define PLATFORM_BUFFER_SIZE 24576
#else
#define PLATFORM_BUFFER_SIZE 131072
#endif
#endif

namespace platform {

// A character value: a byte 0..255, or END_OF_INPUT.
using Char = std::int16_t;

#if PLATFORM_COMPACT
// A count of bytes. In 16-bit code a 32-bit count costs a prefix byte on
// every instruction that touches it.
using Size = std::uint16_t;
#else
using Size = std::size_t;
#endif

// A count over a whole run: lines, or bytes of the input. 32 bits in 16-bit
// code, where a 64-bit division would need a library routine.
#if PLATFORM_COMPACT
using Count = std::uint32_t;
#else
using Count = std::uint64_t;
#endif

static_assert(PLATFORM_BUFFER_SIZE >= 2, "a CR LF must fit the output buffer");
// With the slack of the block loops after it, as the streams' arrays have.
static_assert(PLATFORM_BUFFER_SIZE + 128 <= static_cast<Size>(~Size{0}), "the counts must hold a buffer's size");
inline constexpr Size BUFFER_SIZE = PLATFORM_BUFFER_SIZE;

inline constexpr bool COMPACT = PLATFORM_COMPACT != 0;

inline constexpr bool DOS_TEXT_MODE = PLATFORM_DOS_TEXT_MODE != 0;

}  // namespace platform
