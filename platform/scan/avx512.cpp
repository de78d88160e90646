// The block algorithm with AVX-512 (BW and VBMI2), a block a vector, for
// the CPUs that have it: a byte compare gives its mask at once, and
// VPCOMPRESSB packs the bytes a block keeps in one instruction.
#include "platform/scan/kernels.h"

#if PLATFORM_SCAN_X86
#include <immintrin.h>

#include <bit>
#include <concepts>
#include <cstdint>

#include "platform/scan/cpu_features.h"

PLATFORM_TARGET_BEGIN("avx512f,avx512bw,avx512vbmi2,popcnt,bmi")

namespace platform::scan_kernels {
namespace {

struct Avx512 {
    using Vec = __m512i;
    static constexpr Size WIDTH = 64;
    static constexpr unsigned MASK_BITS = 1;
    static constexpr auto step_back_over_blanks = sse2_step_back_over_blanks;
    [[nodiscard]] static Vec load(const char* at) noexcept { return _mm512_loadu_si512(at); }
    static void store(char* at, Vec v) noexcept { _mm512_storeu_si512(at, v); }
    [[nodiscard]] static Vec splat(char c) noexcept { return _mm512_set1_epi8(c); }
    [[nodiscard]] static std::uint64_t matches(Vec v, Vec wanted) noexcept { return _mm512_cmpeq_epi8_mask(v, wanted); }
    [[nodiscard]] static std::uint64_t specials(Vec v) noexcept {
        return _mm512_cmpeq_epi8_mask(v, splat(text_mode::CARRIAGE_RETURN)) |
               _mm512_cmpeq_epi8_mask(v, splat(text_mode::CTRL_Z));
    }
    [[nodiscard]] static Size drop(const Vec* parts, std::uint64_t mask, char* to) noexcept {
        store(to, _mm512_maskz_compress_epi8(~mask, parts[0]));
        return static_cast<Size>(std::popcount(~mask));
    }
};

}  // namespace
}  // namespace platform::scan_kernels

#include "platform/scan/blocks.h"

PLATFORM_TARGET_END()

namespace platform::scan_kernels {
constinit const Kernel AVX512 = PLATFORM_SCAN_KERNEL("avx512", cpu_features::has_avx512, Blocks<Avx512>);
}  // namespace platform::scan_kernels

#endif
