#include "platform/scan.h"

#include <array>

#include "platform/scan_kernels.h"

namespace platform {

namespace {

constexpr char CARRIAGE_RETURN = '\r';
constexpr char CTRL_Z = '\x1a';
constexpr char LINE_FEED = '\n';

// The one-byte-at-a-time rule, for the bytes the block loop leaves.
// Returns false at a Ctrl-Z.
[[nodiscard]] bool translate_bytes(char* bytes, std::size_t from, std::size_t to, std::size_t& kept) noexcept {
    for (std::size_t i = from; i < to; ++i) {
        const char c = bytes[i];
        if (c == CTRL_Z) return false;
        if (c != CARRIAGE_RETURN) bytes[kept++] = c;
    }
    return true;
}

#if PLATFORM_SCAN_SSE2
// Positions of CR and of Ctrl-Z in a 16-byte block, as bit masks.
struct Special {
    unsigned cr;
    unsigned ctrl_z;
};
[[nodiscard]] Special find_special(__m128i block) noexcept {
    return {detail::matches16(block, _mm_set1_epi8(CARRIAGE_RETURN)), detail::matches16(block, _mm_set1_epi8(CTRL_Z))};
}

// 64 bytes at a time. Blocks without a CR or a Ctrl-Z move down whole,
// closing the gaps the dropped CRs left (and stay put until the first one);
// only the 16-byte parts with one go byte by byte. Never writes past the
// bytes already read, so the input ahead stays intact. Returns the index
// where the blocks end.
std::size_t translate_blocks_sse2(char* data, std::size_t size, std::size_t& kept, bool& ctrl_z) noexcept {
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        __m128i parts[4];
        unsigned found[4];
        unsigned any = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            parts[k] = detail::load16(data + i + 16 * k);
            const Special special = find_special(parts[k]);
            found[k] = special.cr | special.ctrl_z;
            any |= found[k];
        }
        if (any == 0 && kept == i) {
            kept += 64;
            continue;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            if (found[k] == 0) {
                detail::store16(data + kept, parts[k]);
                kept += 16;
            } else if (!translate_bytes(data, i + 16 * k, i + 16 * k + 16, kept)) {
                ctrl_z = true;
                return i;
            }
        }
    }
    return i;
}

// The same with AVX2 (and its SSSE3 byte shuffle, which drops a lone CR
// from a block without going byte by byte), for the machines that have it.
alignas(16) constexpr auto DROP_ONE = [] {
    std::array<std::array<char, 16>, 16> table{};
    for (int at = 0; at < 16; ++at)
        for (int k = 0; k < 16; ++k)
            table[static_cast<std::size_t>(at)][static_cast<std::size_t>(k)] =
                static_cast<char>(k < at ? k : k + 1 < 16 ? k + 1 : 0x80);
    return table;
}();

__attribute__((target("avx2"))) std::size_t translate_blocks_avx2(char* data, std::size_t size, std::size_t& kept,
                                                                  bool& ctrl_z) noexcept {
    // A byte is a CR or a Ctrl-Z when the table, looked up by its low four
    // bits, gives the byte back: one shuffle and one compare for both. The
    // table holds CR at 0xD, Ctrl-Z at 0xA, and 0xFF elsewhere (which no
    // byte matches: those with the high bit set look up 0).
    const __m256i table = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, CTRL_Z, -1, -1, CARRIAGE_RETURN, -1, -1,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, CTRL_Z, -1, -1, CARRIAGE_RETURN, -1, -1);
    const auto special = [&table](__m256i block) __attribute__((target("avx2"))) {
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, block), block);
    };
    const auto load = [data](std::size_t at) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    };
    const auto store = [data](std::size_t at, __m256i block) __attribute__((target("avx2"))) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + at), block);
    };
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        // Four blocks at once while there is nothing to drop.
        if (i + 128 <= size) {
            const __m256i a = load(i);
            const __m256i b = load(i + 32);
            const __m256i c = load(i + 64);
            const __m256i d = load(i + 96);
            const __m256i any = _mm256_or_si256(_mm256_or_si256(special(a), special(b)),
                                                _mm256_or_si256(special(c), special(d)));
            if (_mm256_testz_si256(any, any) != 0) {
                if (kept != i) {
                    store(kept, a);
                    store(kept + 32, b);
                    store(kept + 64, c);
                    store(kept + 96, d);
                }
                kept += 128;
                i += 64;  // and 64 more by the loop
                continue;
            }
        }
        const __m256i a = load(i);
        const __m256i b = load(i + 32);
        const __m256i any = _mm256_or_si256(special(a), special(b));
        if (_mm256_testz_si256(any, any) != 0) {
            if (kept != i) {
                store(kept, a);
                store(kept + 32, b);
            }
            kept += 64;
            continue;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            const __m128i part = detail::load16(data + i + 16 * k);
            const Special found = find_special(part);
            if ((found.cr | found.ctrl_z) == 0) {
                detail::store16(data + kept, part);
                kept += 16;
            } else if (found.ctrl_z == 0 && (found.cr & (found.cr - 1)) == 0) {
                const auto& drop = DROP_ONE[static_cast<std::size_t>(__builtin_ctz(found.cr))];
                detail::store16(data + kept, _mm_shuffle_epi8(part, detail::load16(drop.data())));
                kept += 15;
            } else if (!translate_bytes(data, i + 16 * k, i + 16 * k + 16, kept)) {
                ctrl_z = true;
                return i;
            }
        }
    }
    return i;
}

// The marks of the whole 64-byte blocks of `bytes`; returns how many
// words were written.
std::size_t mark_blocks_sse2(const char* bytes, std::size_t size, char byte, std::uint64_t* marks) noexcept {
    const __m128i wanted = _mm_set1_epi8(byte);
    std::size_t word = 0;
    for (; word * 64 + 64 <= size; ++word) {
        marks[word] = detail::matches64(bytes + word * 64, wanted);
    }
    return word;
}

__attribute__((target("avx2"))) std::size_t mark_blocks_avx2(const char* bytes, std::size_t size, char byte,
                                                             std::uint64_t* marks) noexcept {
    const __m256i wanted = _mm256_set1_epi8(byte);
    const auto matches = [&wanted](const char* at) __attribute__((target("avx2"))) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, wanted)))};
    };
    std::size_t word = 0;
    for (; word * 64 + 64 <= size; ++word) {
        const char* at = bytes + word * 64;
        marks[word] = matches(at) | matches(at + 32) << 32;
    }
    return word;
}

#endif

// The reference: no block loop at all.
std::size_t no_blocks(char*, std::size_t, std::size_t&, bool&) noexcept { return 0; }
std::size_t no_mark_blocks(const char*, std::size_t, char, std::uint64_t*) noexcept { return 0; }
bool always() noexcept { return true; }

using scan_kernels::Kernel;

constexpr Kernel KERNELS[] = {
    {"bytewise", always, no_blocks, no_mark_blocks},
#if PLATFORM_SCAN_SSE2
    {"sse2", always, translate_blocks_sse2, mark_blocks_sse2},
    {"avx2", [] () noexcept { return __builtin_cpu_supports("avx2") != 0; }, translate_blocks_avx2, mark_blocks_avx2},
#endif
};

// The last usable form is the best.
const Kernel* choose_kernel() noexcept {
    const Kernel* best = &KERNELS[0];
    for (const Kernel& kernel : KERNELS)
        if (kernel.usable()) best = &kernel;
    return best;
}

const Kernel* active_kernel = choose_kernel();

}  // namespace

namespace scan_kernels {

std::span<const Kernel> all() noexcept { return KERNELS; }
const Kernel& active() noexcept { return *active_kernel; }
void use(const Kernel& kernel) noexcept { active_kernel = &kernel; }

}  // namespace scan_kernels

DosInput translate_dos_input(std::span<char> bytes) noexcept {
    char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t kept = 0;
    bool ctrl_z = false;
    const std::size_t i = active_kernel->translate_blocks(data, size, kept, ctrl_z);
    if (ctrl_z) return {kept, true};
    if (!translate_bytes(data, i, size, kept)) return {kept, true};
    return {kept, false};
}

void mark_byte(std::string_view bytes, char byte, std::span<std::uint64_t> marks) noexcept {
    std::size_t word = active_kernel->mark_blocks(bytes.data(), bytes.size(), byte, marks.data());
    for (; word * 64 < bytes.size(); ++word) {
        std::uint64_t bits = 0;
        const std::size_t size = std::min<std::size_t>(64, bytes.size() - word * 64);
        for (std::size_t k = 0; k < size; ++k)
            if (bytes[word * 64 + k] == byte) bits |= std::uint64_t{1} << k;
        marks[word] = bits;
    }
}

Expanded expand_line_feeds(std::string_view text, std::span<char> out) noexcept {
    std::size_t taken = 0;
    std::size_t filled = 0;
    while (taken < text.size()) {
        const std::string_view rest = text.substr(taken);
        const std::size_t run = find_byte(rest, LINE_FEED);
        // Never more is filled than `out` holds. Said outright, it lets GCC
        // see that a small `out` rules out copy_bytes's wider stores, of
        // which it would otherwise warn where `out` is a small array.
        if (filled > out.size()) __builtin_unreachable();
        const std::size_t room = out.size() - filled;
        if (run >= room) {
            copy_bytes(out.data() + filled, rest.data(), room);
            return {taken + room, out.size()};
        }
        copy_bytes(out.data() + filled, rest.data(), run);
        taken += run;
        filled += run;
        if (run == rest.size()) break;
        if (out.size() - filled < 2) break;
        out[filled++] = CARRIAGE_RETURN;
        out[filled++] = LINE_FEED;
        ++taken;
    }
    return {taken, filled};
}

}  // namespace platform
