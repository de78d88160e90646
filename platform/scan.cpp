#include "platform/scan.h"

#include "platform/scan_kernels.h"

#if defined(__SSE2__) && defined(__x86_64__) && !PLATFORM_DOS
#include <immintrin.h>

#include <algorithm>
#define PLATFORM_SCAN_X86 1
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
// The header's inline functions return _Bool, which clang's C++ does not
// know (GCC's takes it as an extension).
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define PLATFORM_GLIBC_CPU_FEATURES 1
#else
#include <cpuid.h>
#endif
#endif

#if !PLATFORM_DOS
#include <cstring>
#endif

namespace platform {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char CTRL_Z = '\x1a';
constexpr char LINE_FEED = '\n';

// The reference: every operation one byte at a time.

Size find_byte_bytewise(const char* bytes, Size size, char byte) noexcept {
    Size i = 0;
    while (i < size && bytes[i] != byte) ++i;
    return i;
}

Copied copy_text_until_bytewise(const char* from, Size size, char delimiter, char* to, Size room,
                                bool /*pairs*/) noexcept {
    Size taken = 0;
    Size filled = 0;
    while (taken < size && room - filled >= COPY_RESERVE) {
        char c = from[taken];
        if (c == delimiter) break;
        if (CR_LF_IN_PLACE && c == CARRIAGE_RETURN) {
            // A CR LF left in place, as it stands.
            to[filled++] = c;
            ++taken;
            c = LINE_FEED;
        } else if (DOS_TEXT_MODE && c == LINE_FEED) {
            to[filled++] = CARRIAGE_RETURN;
        }
        to[filled++] = c;
        ++taken;
    }
    return {taken, filled};
}

// The one-byte rule from `from` to `to` of a span of `size` bytes, keeping
// bytes at `kept`. Returns the index of the first Ctrl-Z, or `to` when none
// comes. A CR is judged by the byte after it, which is still as it was
// read: nothing is written after the bytes already looked at.
// Sets `pairs` when it keeps a CR.
[[nodiscard]] Size translate_bytes(char* bytes, Size from, Size to, Size size, Size& kept, bool& pairs) noexcept {
    for (Size i = from; i < to; ++i) {
        const char c = bytes[i];
        if (c == CTRL_Z) return i;
        if (c == CARRIAGE_RETURN) {
            if (!CR_LF_IN_PLACE || (i + 1 < size && bytes[i + 1] != LINE_FEED)) continue;
            pairs = true;
        }
        bytes[kept++] = c;
    }
    return to;
}

// What the one-byte rule over the tail from `from` gives.
[[nodiscard]] DosInput translate_tail(char* bytes, Size from, Size size, Size kept, bool pairs) noexcept {
    const Size stop = translate_bytes(bytes, from, size, size, kept, pairs);
    if (stop < size) return {kept, static_cast<Size>(stop + 1), true, pairs};
    return {kept, size, false, pairs};
}

DosInput translate_dos_input_bytewise(char* bytes, Size size) noexcept {
    return translate_tail(bytes, 0, size, 0, false);
}

// The marks of the words from `word` on.
void mark_words(const char* bytes, Size size, char byte, std::uint64_t* marks, Size word) noexcept {
    for (; word * 64 < size; ++word) {
        std::uint64_t bits = 0;
        const auto end = static_cast<Size>(size - word * 64 < 64 ? size - word * 64 : 64);
        for (Size k = 0; k < end; ++k)
            if (bytes[word * 64 + k] == byte) bits |= std::uint64_t{1} << k;
        marks[word] = bits;
    }
}

void mark_byte_bytewise(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept {
    mark_words(bytes, size, byte, marks, 0);
}

bool always() noexcept { return true; }

#if !PLATFORM_DOS
// The C library's memchr, which has a fast form for every CPU it runs on
// (glibc picks its AVX2 or EVEX one at load time); the rest one byte at a
// time. The best form where no block loops of our own are built.
Size find_byte_memchr(const char* bytes, Size size, char byte) noexcept {
    if (size == 0) return 0;
    // No span is larger than PTRDIFF_MAX. Saying so keeps GCC from warning
    // of a memchr bound it cannot rule out alone.
    if (size > static_cast<Size>(PTRDIFF_MAX)) __builtin_unreachable();
    const void* hit = std::memchr(bytes, byte, size);
    return hit == nullptr ? size : static_cast<Size>(static_cast<const char*>(hit) - bytes);
}
#endif

#if PLATFORM_SCAN_X86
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

// Most searches end within a line or two: the first blocks are looked at
// here, four at a time with a single branch, before the cost of memchr's
// call and set-up.
Size find_byte_sse2(const char* bytes, Size size, char byte) noexcept {
    const __m128i wanted = _mm_set1_epi8(byte);
    Size start = 0;
    for (int round = 0; round < 4 && start + 64 <= size; ++round, start += 64) {
        const std::uint64_t hits = matches64(bytes + start, wanted);
        if (hits != 0) return start + static_cast<Size>(__builtin_ctzll(hits));
    }
    return start + find_byte_memchr(bytes + start, size - start, byte);
}

Copied copy_text_until_sse2(const char* from, Size size, char delimiter, char* to, Size room, bool pairs) noexcept {
    constexpr bool expand = DOS_TEXT_MODE;
    Size taken = 0;
    Size filled = 0;
    // 64 bytes a round while `from` has that much and `to` room for the
    // round's stores (its 64 bytes, each grown by a CR, and a block store
    // overshooting the last).
    const __m128i wanted = _mm_set1_epi8(delimiter);
    const __m128i feed = _mm_set1_epi8(LINE_FEED);
    const __m128i cr = _mm_set1_epi8(CARRIAGE_RETURN);
    const auto copy64 = [](char* out, const char* in) {
        for (Size k = 0; k < 64; k += 16) store16(out + k, load16(in + k));
    };
    // Whether the last round ended with a CR, whose line feed then starts
    // the next.
    std::uint64_t after_cr = 0;
    while (size - taken >= 64 && room - filled >= 192) {
        const char* at = from + taken;
        const __m128i a = load16(at);
        const __m128i b = load16(at + 16);
        const __m128i c = load16(at + 32);
        const __m128i d = load16(at + 48);
        store16(to + filled, a);
        store16(to + filled + 16, b);
        store16(to + filled + 32, c);
        store16(to + filled + 48, d);
        const std::uint64_t delimiters = matches64(a, b, c, d, wanted);
        std::uint64_t feeds = expand ? matches64(a, b, c, d, feed) : 0;
        if (CR_LF_IN_PLACE && pairs && feeds != 0) {
            // A line feed with its CR before it is copied as it stands.
            const std::uint64_t crs = matches64(a, b, c, d, cr);
            feeds &= ~(crs << 1 | after_cr);
            after_cr = crs >> 63;
        } else if (CR_LF_IN_PLACE && pairs) {
            after_cr = static_cast<std::uint64_t>(at[63] == CARRIAGE_RETURN);
        }
        if ((delimiters | feeds) == 0) {
            taken += 64;
            filled += 64;
            continue;
        }
        // Every line feed before the first delimiter gets its CR, and the
        // rest of the block moves one byte further on, from the input again:
        // no new search after each line feed.
        std::uint64_t pending = feeds & ((delimiters & (0 - delimiters)) - 1);
        Size grown = 0;
        while (pending != 0) {
            const auto at_feed = static_cast<Size>(__builtin_ctzll(pending));
            pending &= pending - 1;
            to[filled + at_feed + grown] = CARRIAGE_RETURN;
            ++grown;
            copy64(to + filled + at_feed + grown, at + at_feed);
        }
        const Size span = delimiters != 0 ? static_cast<Size>(__builtin_ctzll(delimiters)) : 64;
        taken += span;
        filled += span + grown;
        // A delimiter is no line end: no CR comes right before one.
        if (delimiters != 0) return {taken, filled};
    }
    if (after_cr != 0) {
        // The line feed of a CR that ended the last round, which left room.
        to[filled++] = LINE_FEED;
        ++taken;
    }
    while (taken < size && room - filled >= COPY_RESERVE) {
        // At most `span` bytes this round, keeping two of room for a CR LF.
        const Size span = std::min<Size>({16, size - taken, room - filled - 2});
        const __m128i block = load16(from + taken);
        unsigned stops = matches16(block, wanted);
        if (expand) stops |= matches16(block, feed);
        if (CR_LF_IN_PLACE && pairs) stops |= matches16(block, cr);
        stops |= 1u << span;  // bit 16 when the whole block may go
        store16(to + filled, block);
        const auto run = static_cast<Size>(__builtin_ctz(stops));
        taken += run;
        filled += run;
        if (run == span) continue;
        if (from[taken] == delimiter) break;
        // A line feed, or a CR and the line feed after it: CR LF either way.
        if (CR_LF_IN_PLACE && from[taken] == CARRIAGE_RETURN) ++taken;
        to[filled++] = CARRIAGE_RETURN;
        to[filled++] = LINE_FEED;
        ++taken;
    }
    return {taken, filled};
}

// 64 bytes at a time. A block that keeps all its bytes moves down whole,
// closing the gaps of the CRs dropped before it (and stays put until the
// first); only a block with a byte to drop, or a Ctrl-Z, goes byte by byte.
// A CR is kept when the byte after it is a line feed: the block is
// compared once as it lies and once a byte further on. The blocks stop
// short of the span's last byte, which the one-byte rule judges. Never
// writes past the bytes already read, so the input ahead stays intact.
DosInput translate_dos_input_sse2(char* data, Size size) noexcept {
    const __m128i cr = _mm_set1_epi8(CARRIAGE_RETURN);
    const __m128i feed = _mm_set1_epi8(LINE_FEED);
    const __m128i ctrl_z = _mm_set1_epi8(CTRL_Z);
    // Every CR met, for `pairs` (those dropped too: it may say so falsely,
    // which costs the copies only a look).
    __m128i seen = _mm_setzero_si128();
    // Where the bytes of a 16-byte part must be dropped or end the text.
    const auto to_drop = [&](Size at) {
        const __m128i part = load16(data + at);
        __m128i crs = _mm_cmpeq_epi8(part, cr);
        seen = _mm_or_si128(seen, crs);
        if (CR_LF_IN_PLACE) crs = _mm_andnot_si128(_mm_cmpeq_epi8(load16(data + at + 1), feed), crs);
        return _mm_or_si128(crs, _mm_cmpeq_epi8(part, ctrl_z));
    };
    Size kept = 0;
    Size i = 0;
    bool pairs = false;
    for (; i + 64 < size; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(to_drop(i), to_drop(i + 16)),
                                         _mm_or_si128(to_drop(i + 32), to_drop(i + 48)));
        if (_mm_movemask_epi8(any) == 0) {
            if (kept != i) {
                for (Size k = 0; k < 64; k += 16) store16(data + kept + k, load16(data + i + k));
            }
            kept += 64;
        } else if (const Size stop = translate_bytes(data, i, i + 64, size, kept, pairs); stop < i + 64) {
            return {kept, stop + 1, true, pairs || _mm_movemask_epi8(seen) != 0};
        }
    }
    return translate_tail(data, i, size, kept, pairs || _mm_movemask_epi8(seen) != 0);
}

// The same with AVX2, 128 bytes a test, for the machines that have it.
__attribute__((target("avx2"))) DosInput translate_dos_input_avx2(char* data, Size size) noexcept {
    const __m256i cr = _mm256_set1_epi8(CARRIAGE_RETURN);
    const __m256i feed = _mm256_set1_epi8(LINE_FEED);
    const __m256i ctrl_z = _mm256_set1_epi8(CTRL_Z);
    const auto load = [data](Size at) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    };
    const auto store = [data](Size at, __m256i block) __attribute__((target("avx2"))) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + at), block);
    };
    // Every CR met, for `pairs`, as above.
    __m256i seen = _mm256_setzero_si256();
    const auto to_drop = [&](Size at) __attribute__((target("avx2"))) {
        const __m256i part = load(at);
        __m256i crs = _mm256_cmpeq_epi8(part, cr);
        seen = _mm256_or_si256(seen, crs);
        if (CR_LF_IN_PLACE) crs = _mm256_andnot_si256(_mm256_cmpeq_epi8(load(at + 1), feed), crs);
        return _mm256_or_si256(crs, _mm256_cmpeq_epi8(part, ctrl_z));
    };
    const auto move_down = [&](Size from, Size to, Size count) __attribute__((target("avx2"))) {
        for (Size k = 0; k < count; k += 32) store(to + k, load(from + k));
    };
    // A byte is a CR or a Ctrl-Z when the table, looked up by its low four
    // bits, gives the byte back: one shuffle and one compare for both. The
    // table holds CR at 0xD, Ctrl-Z at 0xA, and 0xFF elsewhere (which no
    // byte matches: those with the high bit set look up 0).
    const __m256i table = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, CTRL_Z, -1, -1, CARRIAGE_RETURN, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, CTRL_Z, -1, -1, CARRIAGE_RETURN, -1, -1);
    const auto special = [&](Size at) __attribute__((target("avx2"))) {
        const __m256i part = load(at);
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, part), part);
    };
    Size i = 0;
    bool pairs = false;
    // Until a buffer shows a CR or a Ctrl-Z, it is tested for none at all,
    // which costs half as much as the test for a lone CR.
    for (; i + 128 < size; i += 128) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(special(i), special(i + 32)),
                                            _mm256_or_si256(special(i + 64), special(i + 96)));
        if (_mm256_testz_si256(any, any) == 0) break;
    }
    Size kept = i;
    for (; i + 64 < size; i += 64) {
        // Two blocks a test while there is nothing to drop.
        if (i + 128 < size) {
            const __m256i any = _mm256_or_si256(_mm256_or_si256(to_drop(i), to_drop(i + 32)),
                                                _mm256_or_si256(to_drop(i + 64), to_drop(i + 96)));
            if (_mm256_testz_si256(any, any) != 0) {
                if (kept != i) move_down(i, kept, 128);
                kept += 128;
                i += 64;  // and 64 more by the loop
                continue;
            }
        }
        const __m256i any = _mm256_or_si256(to_drop(i), to_drop(i + 32));
        if (_mm256_testz_si256(any, any) != 0) {
            if (kept != i) move_down(i, kept, 64);
            kept += 64;
        } else if (const Size stop = translate_bytes(data, i, i + 64, size, kept, pairs); stop < i + 64) {
            return {kept, stop + 1, true, pairs || _mm256_testz_si256(seen, seen) == 0};
        }
    }
    return translate_tail(data, i, size, kept, pairs || _mm256_testz_si256(seen, seen) == 0);
}

void mark_byte_sse2(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept {
    const __m128i wanted = _mm_set1_epi8(byte);
    Size word = 0;
    for (; word * 64 + 64 <= size; ++word) marks[word] = matches64(bytes + word * 64, wanted);
    mark_words(bytes, size, byte, marks, word);
}

__attribute__((target("avx2"))) void mark_byte_avx2(const char* bytes, Size size, char byte,
                                                    std::uint64_t* marks) noexcept {
    const __m256i wanted = _mm256_set1_epi8(byte);
    const auto matches = [&wanted](const char* at) __attribute__((target("avx2"))) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, wanted)))};
    };
    Size word = 0;
    for (; word * 64 + 64 <= size; ++word) {
        const char* at = bytes + word * 64;
        marks[word] = matches(at) | matches(at + 32) << 32;
    }
    mark_words(bytes, size, byte, marks, word);
}

// AVX2 as the system has it enabled: the CPU has it, and the system saves
// the wide registers. glibc has found this out already at load time;
// elsewhere CPUID and XGETBV tell.
bool has_avx2() noexcept {
#if PLATFORM_GLIBC_CPU_FEATURES
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    constexpr unsigned OSXSAVE = 1u << 27, AVX = 1u << 28;
    if ((c & (OSXSAVE | AVX)) != (OSXSAVE | AVX)) return false;
    unsigned low = 0, high = 0;
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6u) != 6u) return false;  // the SSE and AVX state
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    return (b & (1u << 5)) != 0;
#endif
}
#endif

using scan_kernels::Kernel;

constexpr Kernel KERNELS[] = {
    {"bytewise", always, find_byte_bytewise, copy_text_until_bytewise, translate_dos_input_bytewise,
     mark_byte_bytewise},
#if !PLATFORM_DOS
    {"memchr", always, find_byte_memchr, copy_text_until_bytewise, translate_dos_input_bytewise,
     mark_byte_bytewise},
#endif
#if PLATFORM_SCAN_X86
    {"sse2", always, find_byte_sse2, copy_text_until_sse2, translate_dos_input_sse2, mark_byte_sse2},
    {"avx2", has_avx2, find_byte_sse2, copy_text_until_sse2, translate_dos_input_avx2, mark_byte_avx2},
#endif
};
constexpr bool ONE_FORM = sizeof KERNELS / sizeof KERNELS[0] == 1;

#if PLATFORM_DOS
// The .COM start-up runs no initialisers: the one form is there from the
// start.
const Kernel* active_kernel = &KERNELS[0];
#else
// The last usable form is the best.
const Kernel* choose_kernel() noexcept {
    const Kernel* best = &KERNELS[0];
    for (const Kernel& kernel : KERNELS)
        if (kernel.usable()) best = &kernel;
    return best;
}
const Kernel* active_kernel = choose_kernel();
#endif

}  // namespace

namespace scan_kernels {

std::span<const Kernel> all() noexcept { return KERNELS; }
const Kernel& active() noexcept { return *active_kernel; }
void use(const Kernel& kernel) noexcept { active_kernel = &kernel; }

}  // namespace scan_kernels

// With one form only, it is called directly.

Size find_byte(const char* bytes, Size size, char byte) noexcept {
    if constexpr (ONE_FORM) return find_byte_bytewise(bytes, size, byte);
    return active_kernel->find_byte(bytes, size, byte);
}

Copied copy_text_until(const char* from, Size size, char delimiter, char* to, Size room, bool pairs) noexcept {
    if constexpr (ONE_FORM) return copy_text_until_bytewise(from, size, delimiter, to, room, pairs);
    return active_kernel->copy_text_until(from, size, delimiter, to, room, pairs);
}

DosInput translate_dos_input(char* bytes, Size size) noexcept {
    if constexpr (ONE_FORM) return translate_dos_input_bytewise(bytes, size);
    return active_kernel->translate_dos_input(bytes, size);
}

void mark_byte(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept {
    if constexpr (ONE_FORM) return mark_byte_bytewise(bytes, size, byte, marks);
    active_kernel->mark_byte(bytes, size, byte, marks);
}

Copied expand_line_feeds(const char* text, Size size, char* out, Size room) noexcept {
    Size taken = 0;
    Size filled = 0;
    while (taken < size) {
        const Size run = find_byte(text + taken, static_cast<Size>(size - taken), LINE_FEED);
        // Never more is filled than `out` holds. Said outright, it lets GCC
        // see that a small `out` rules out copy_bytes's wider stores, of
        // which it would otherwise warn where `out` is a small array.
        if (filled > room) __builtin_unreachable();
        const Size left = static_cast<Size>(room - filled);
        if (run >= left) {
            copy_bytes(out + filled, text + taken, left);
            return {static_cast<Size>(taken + left), room};
        }
        copy_bytes(out + filled, text + taken, run);
        taken = static_cast<Size>(taken + run);
        filled = static_cast<Size>(filled + run);
        if (taken == size) break;
        if (room - filled < 2) break;
        out[filled++] = CARRIAGE_RETURN;
        out[filled++] = LINE_FEED;
        ++taken;
    }
    return {taken, filled};
}

}  // namespace platform
