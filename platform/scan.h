// Bulk byte work for the streams: finding a byte, copying a span, the DOS
// input translation and the CR LF expansion of output, each over a whole
// span at a time. Everything that makes the filters fast lives here, so
// that the filters themselves read like their one-character-at-a-time
// descriptions. SSE2 is part of every x86-64; elsewhere the same functions
// fall back to the C library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#define PLATFORM_SCAN_SSE2 1
#endif

namespace platform {

#if PLATFORM_SCAN_SSE2
namespace detail {
[[nodiscard]] inline __m128i load16(const char* from) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}
inline void store16(char* to, __m128i block) noexcept { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block); }
[[nodiscard]] inline unsigned matches16(__m128i block, __m128i wanted) noexcept {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
}
// The bytes equal to `wanted` in 64 bytes held as four blocks, a bit each.
[[nodiscard]] inline std::uint64_t matches64(__m128i a, __m128i b, __m128i c, __m128i d, __m128i wanted) noexcept {
    return matches16(a, wanted) | std::uint64_t{matches16(b, wanted)} << 16 |
           std::uint64_t{matches16(c, wanted)} << 32 | std::uint64_t{matches16(d, wanted)} << 48;
}
[[nodiscard]] inline std::uint64_t matches64(const char* at, __m128i wanted) noexcept {
    return matches64(load16(at), load16(at + 16), load16(at + 32), load16(at + 48), wanted);
}
}  // namespace detail
#endif

// Index of the first `byte` in `bytes`, or bytes.size() when there is none.
[[nodiscard]] inline std::size_t find_byte(std::string_view bytes, char byte) noexcept {
    std::size_t start = 0;
#if PLATFORM_SCAN_SSE2
    // Most searches end within a line or two: the first blocks are looked at
    // here, 16 bytes a compare, without the cost of a call.
    // Four blocks are tested together, with a single branch.
    const __m128i wanted = _mm_set1_epi8(byte);
    for (int round = 0; round < 4 && start + 64 <= bytes.size(); ++round, start += 64) {
        const std::uint64_t hits = detail::matches64(bytes.data() + start, wanted);
        if (hits != 0) return start + static_cast<std::size_t>(__builtin_ctzll(hits));
    }
#endif
    // Further on, glibc's memchr, which picks its AVX2 or EVEX form for this
    // machine at load time.
    if (start == bytes.size()) return start;
    // No span is larger than PTRDIFF_MAX. Saying so keeps GCC from warning,
    // where this is inlined, of a memchr bound it cannot rule out alone.
    if (bytes.size() > static_cast<std::size_t>(PTRDIFF_MAX)) __builtin_unreachable();
    const void* hit = std::memchr(bytes.data() + start, byte, bytes.size() - start);
    return hit == nullptr ? bytes.size()
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
}

// memcpy for the short spans of a line, inline and without the size-class
// branches of a general memcpy: whole 16-byte blocks, then one last block
// that overlaps the one before it. Reads and writes nothing outside the two
// spans. (A plain memcpy with a length of small known bound is turned by
// compilers into `rep movs`, which is slow to start.)
inline void copy_bytes(char* to, const char* from, std::size_t size) noexcept {
#if PLATFORM_SCAN_SSE2
    if (size >= 16) {
        for (std::size_t i = 0; i + 16 < size; i += 16) detail::store16(to + i, detail::load16(from + i));
        detail::store16(to + size - 16, detail::load16(from + size - 16));
        return;
    }
    if (size >= 8) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
        return;
    }
    for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
#else
    if (size > 0) std::memcpy(to, from, size);
#endif
}

// Bytes a stream buffer keeps readable after its data, so that a block
// loop may load a whole block that runs past the end.
inline constexpr std::size_t SCAN_SLACK = 128;

// Spans up to LINE_BLOCK bytes, most lines of text, are copied as one
// block of that size: no branch on the length, which varies from one line
// to the next.
inline constexpr std::size_t LINE_BLOCK = 128;
static_assert(LINE_BLOCK <= SCAN_SLACK);
template <std::size_t size>
inline void copy_block(char* to, const char* from) noexcept {
#if PLATFORM_SCAN_SSE2
    static_assert(size % 16 == 0);
    for (std::size_t i = 0; i < size; i += 16) detail::store16(to + i, detail::load16(from + i));
#else
    std::memcpy(to, from, size);
#endif
}

// Copies the first `size` bytes of `from` to `to`, and no more than
// `room`. `from` must have LINE_BLOCK readable bytes, and bytes of `to`
// below `room` past the copy may be overwritten.
inline void copy_line_text(char* to, const char* from, std::size_t size, std::size_t room) noexcept {
    if (size <= LINE_BLOCK && room >= LINE_BLOCK) {
        copy_block<LINE_BLOCK>(to, from);
    } else {
        copy_bytes(to, from, std::min(size, room));
    }
}

// Sets bit i % 64 of marks[i / 64] when bytes[i] is `byte`, and clears it
// when not, for whole words up to bytes.size() (the bits past it are
// clear). Only the bytes of `bytes` are read; `marks` must have room for
// (bytes.size() + 63) / 64 words.
void mark_byte(std::string_view bytes, char byte, std::span<std::uint64_t> marks) noexcept;

// Copies `from` to `to` up to, not including, the first `delimiter`, with
// every line feed written as CR LF when `expand` is set, in one pass, and
// fills no more than `room` bytes of `to`. Stops early, too, when fewer than
// COPY_RESERVE bytes of room are left. `from` must be followed by SCAN_SLACK
// readable bytes and `to` by 16 writable bytes past `room` (both lie in
// stream buffers), for the whole-block loads and stores.
inline constexpr std::size_t COPY_RESERVE = 3;
struct Copied {
    std::size_t taken;   // bytes of `from`
    std::size_t filled;  // bytes of `to`
};
template <bool expand>
[[nodiscard]] inline Copied copy_text_until(std::string_view from, char delimiter, char* to, std::size_t room) noexcept {
    std::size_t taken = 0;
    std::size_t filled = 0;
#if PLATFORM_SCAN_SSE2
    // 64 bytes a round while `from` has that much and `to` room for the
    // round's stores (its 64 bytes, each grown by a CR, and a block store
    // overshooting the last).
    const __m128i wanted = _mm_set1_epi8(delimiter);
    const __m128i feed = _mm_set1_epi8('\n');
    const auto copy64 = [](char* out, const char* in) {
        for (std::size_t k = 0; k < 64; k += 16) detail::store16(out + k, detail::load16(in + k));
    };
    while (from.size() - taken >= 64 && room - filled >= 192) {
        const char* at = from.data() + taken;
        const __m128i a = detail::load16(at);
        const __m128i b = detail::load16(at + 16);
        const __m128i c = detail::load16(at + 32);
        const __m128i d = detail::load16(at + 48);
        detail::store16(to + filled, a);
        detail::store16(to + filled + 16, b);
        detail::store16(to + filled + 32, c);
        detail::store16(to + filled + 48, d);
        const std::uint64_t delimiters = detail::matches64(a, b, c, d, wanted);
        const std::uint64_t feeds = expand ? detail::matches64(a, b, c, d, feed) : 0;
        if ((delimiters | feeds) == 0) {
            taken += 64;
            filled += 64;
            continue;
        }
        // Every line feed before the first delimiter gets its CR, and the
        // rest of the block moves one byte further on, from the input again:
        // no new search after each line feed.
        std::uint64_t pending = feeds & ((delimiters & (0 - delimiters)) - 1);
        std::size_t grown = 0;
        while (pending != 0) {
            const auto at_feed = static_cast<std::size_t>(__builtin_ctzll(pending));
            pending &= pending - 1;
            to[filled + at_feed + grown] = '\r';
            ++grown;
            copy64(to + filled + at_feed + grown, at + at_feed);
        }
        const std::size_t span = delimiters != 0 ? static_cast<std::size_t>(__builtin_ctzll(delimiters)) : 64;
        taken += span;
        filled += span + grown;
        if (delimiters != 0) return {taken, filled};
    }
#endif
    while (taken < from.size() && room - filled >= COPY_RESERVE) {
        // At most `span` bytes this round, keeping two of room for a CR LF.
        const std::size_t span = std::min<std::size_t>({16, from.size() - taken, room - filled - 2});
#if PLATFORM_SCAN_SSE2
        const __m128i block = detail::load16(from.data() + taken);
        unsigned stops = detail::matches16(block, _mm_set1_epi8(delimiter));
        if (expand) stops |= detail::matches16(block, _mm_set1_epi8('\n'));
        stops |= 1u << span;  // bit 16 when the whole block may go
        detail::store16(to + filled, block);
        const auto run = static_cast<std::size_t>(__builtin_ctz(stops));
#else
        std::size_t run = 0;
        while (run < span && from[taken + run] != delimiter && !(expand && from[taken + run] == '\n')) {
            to[filled + run] = from[taken + run];
            ++run;
        }
#endif
        taken += run;
        filled += run;
        if (run == span) continue;
        if (from[taken] == delimiter) break;
        to[filled++] = '\r';  // a line feed
        to[filled++] = '\n';
        ++taken;
    }
    return {taken, filled};
}

struct DosInput {
    std::size_t length;  // bytes kept at the front of the span
    bool ctrl_z;         // a Ctrl-Z was met: the input ends after those bytes
};

// Applies DOS text-mode input in place: every carriage return is dropped,
// and the first Ctrl-Z ends the text (it and everything after it are cut).
[[nodiscard]] DosInput translate_dos_input(std::span<char> bytes) noexcept;

// Copies `text` into `out` with every line feed written as CR LF, as far as
// `out` has room for whole units (a CR LF is never split). Returns how many
// bytes of `text` were taken and how many of `out` were filled.
struct Expanded {
    std::size_t taken;
    std::size_t filled;
};
[[nodiscard]] Expanded expand_line_feeds(std::string_view text, std::span<char> out) noexcept;

}  // namespace platform
