// The block algorithm with SSE2, which every x86-64 CPU has: 16 bytes a
// vector.
#include "platform/scan/kernels.h"

#if PLATFORM_SCAN_X86
#include <emmintrin.h>

#include <bit>
#include <concepts>
#include <cstdint>

namespace platform::scan_kernels {
namespace {

struct Sse2 {
    using Vec = __m128i;
    static constexpr Size WIDTH = 16;
    static constexpr unsigned MASK_BITS = 1;
    static constexpr auto step_back_over_blanks = sse2_step_back_over_blanks;
    // The drop below takes a store a byte: a move a CR costs less, even
    // with the branch on their number, which the CPU cannot foresee.
    static constexpr Size FEW_CRS = 16;
    [[nodiscard]] static Vec load(const char* at) noexcept { return _mm_loadu_si128(reinterpret_cast<const Vec*>(at)); }
    static void store(char* at, Vec v) noexcept { _mm_storeu_si128(reinterpret_cast<Vec*>(at), v); }
    [[nodiscard]] static Vec splat(char c) noexcept { return _mm_set1_epi8(c); }
    [[nodiscard]] static Vec equal_lanes(Vec v, Vec wanted) noexcept { return _mm_cmpeq_epi8(v, wanted); }
    [[nodiscard]] static Vec either(Vec a, Vec b) noexcept { return _mm_or_si128(a, b); }
    [[nodiscard]] static Vec differ(Vec a, Vec b) noexcept { return _mm_xor_si128(a, b); }
    [[nodiscard]] static std::uint64_t mask(Vec lanes) noexcept {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(lanes));
    }
    [[nodiscard]] static std::uint64_t matches(Vec v, Vec wanted) noexcept {
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
    }
    [[nodiscard]] static std::uint64_t specials(Vec v) noexcept {
        const Vec either = _mm_or_si128(_mm_cmpeq_epi8(v, splat(text_mode::CARRIAGE_RETURN)),
                                        _mm_cmpeq_epi8(v, splat(text_mode::CTRL_Z)));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(either));
    }
    // SSE2 has no byte shuffle: each byte is stored where the next kept one
    // goes, without a branch.
    [[nodiscard]] static Size drop(const Vec* parts, std::uint64_t mask, char* to) noexcept {
        alignas(16) char bytes[64];
        for (Size k = 0; k < 4; ++k) store(bytes + k * WIDTH, parts[k]);
        Size kept = 0;
        for (Size k = 0; k < 64; ++k) {
            to[kept] = bytes[k];
            kept += static_cast<Size>(~mask >> k & 1);
        }
        return kept;
    }
};

}  // namespace
}  // namespace platform::scan_kernels

#include "platform/scan/blocks.h"

namespace platform::scan_kernels {

Size sse2_step_back_over_blanks(const char* bytes, Size end) noexcept {
    return Blocks<Sse2>::step_back_in_blocks(bytes, end);
}

constinit const Kernel SSE2 = PLATFORM_SCAN_KERNEL("sse2", runs_everywhere, Blocks<Sse2>);

}  // namespace platform::scan_kernels

#endif
