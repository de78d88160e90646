// The block algorithm with AVX2, 32 bytes a vector, for the CPUs that have
// it.
#include "platform/scan/kernels.h"

#if PLATFORM_SCAN_X86
#include <immintrin.h>

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>

#include "platform/scan/cpu_features.h"
#include "platform/scan/kept_indices.h"

PLATFORM_TARGET_BEGIN("avx2,popcnt")

namespace platform::scan_kernels {
namespace {

// The places of a block's bytes, for drop_shifted. Never written, but
// kept with the writable data: the programs' read-only pages have no room
// left for it, and the last writable page has.
alignas(32) constinit std::array<char, 64> PLACES = [] {
    std::array<char, 64> places{};
    for (int k = 0; k < 64; ++k) places[static_cast<std::size_t>(k)] = static_cast<char>(k);
    return places;
}();

struct Avx2 {
    using Vec = __m256i;
    static constexpr Size WIDTH = 32;
    static constexpr unsigned MASK_BITS = 1;
    static constexpr auto step_back_over_blanks = sse2_step_back_over_blanks;
    [[nodiscard]] static Vec load(const char* at) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(at));
    }
    static void store(char* at, Vec v) noexcept { _mm256_storeu_si256(reinterpret_cast<Vec*>(at), v); }
    [[nodiscard]] static Vec splat(char c) noexcept { return _mm256_set1_epi8(c); }
    [[nodiscard]] static Vec equal_lanes(Vec v, Vec wanted) noexcept { return _mm256_cmpeq_epi8(v, wanted); }
    [[nodiscard]] static Vec either(Vec a, Vec b) noexcept { return _mm256_or_si256(a, b); }
    [[nodiscard]] static Vec differ(Vec a, Vec b) noexcept { return _mm256_xor_si256(a, b); }
    [[nodiscard]] static std::uint64_t mask(Vec lanes) noexcept {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes));
    }
    [[nodiscard]] static std::uint64_t matches(Vec v, Vec wanted) noexcept {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, wanted)));
    }
    // A byte is a CR or a Ctrl-Z when the table, looked up by its low four
    // bits, gives the byte back: one shuffle and one compare for both. The
    // table holds each at the place of its low four bits in both lanes, and
    // 0xFF elsewhere (which no byte matches: those with the high bit set
    // look up 0).
    static constexpr char CR = text_mode::CARRIAGE_RETURN;
    static constexpr char Z = text_mode::CTRL_Z;
    static_assert((CR & 0xf) != (Z & 0xf) && CR >= 0 && Z >= 0, "one shuffle tells the two apart");
    [[nodiscard]] static constexpr char special_at(int low) noexcept {
        return low == (CR & 0xf) ? CR : low == (Z & 0xf) ? Z : static_cast<char>(-1);
    }
    [[nodiscard]] static std::uint64_t specials(Vec v) noexcept {
        const Vec table = _mm256_setr_epi8(
            special_at(0), special_at(1), special_at(2), special_at(3), special_at(4), special_at(5),
            special_at(6), special_at(7), special_at(8), special_at(9), special_at(10), special_at(11),
            special_at(12), special_at(13), special_at(14), special_at(15), special_at(0), special_at(1),
            special_at(2), special_at(3), special_at(4), special_at(5), special_at(6), special_at(7),
            special_at(8), special_at(9), special_at(10), special_at(11), special_at(12), special_at(13),
            special_at(14), special_at(15));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v)));
    }

    // Each 16 bytes: both halves shuffled at once, each 8 bytes' mask
    // looking up where its kept bytes come from, and each half stored
    // where the bytes kept before it end, counted from the block's mask:
    // no store waits for the one before.
    static void drop16(__m128i v, std::uint64_t mask, unsigned lane, char* to) noexcept {
        const auto low = static_cast<unsigned>(mask >> (16 * lane) & 0xff);
        const auto high = static_cast<unsigned>(mask >> (16 * lane + 8) & 0xff);
        const __m128i indices = _mm_add_epi8(
            _mm_set_epi64x(static_cast<long long>(KEPT_INDICES[high]), static_cast<long long>(KEPT_INDICES[low])),
            _mm_set_epi64x(0x0808080808080808, 0));
        const __m128i packed = _mm_shuffle_epi8(v, indices);
        const std::uint64_t keep = ~mask;
        const auto before_low = static_cast<Size>(std::popcount(keep & ((std::uint64_t{1} << (16 * lane)) - 1)));
        const auto before_high = static_cast<Size>(std::popcount(keep & ((std::uint64_t{1} << (16 * lane + 8)) - 1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + before_low), packed);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + before_high), _mm_unpackhi_epi64(packed, packed));
    }
    [[nodiscard]] static Size drop(const Vec* parts, std::uint64_t mask, char* to) noexcept {
        drop16(_mm256_castsi256_si128(parts[0]), mask, 0, to);
        drop16(_mm256_extracti128_si256(parts[0], 1), mask, 1, to);
        drop16(_mm256_castsi256_si128(parts[1]), mask, 2, to);
        drop16(_mm256_extracti128_si256(parts[1], 1), mask, 3, to);
        return static_cast<Size>(std::popcount(~mask));
    }

    // A byte kept comes from as many bytes on as there are CRs before it,
    // so for a few CRs the block is its own loads one, two, ... bytes on,
    // each blended in from where its CR's gap starts: a few loads and
    // compares, the same for one CR as for the most, where the packing
    // above takes eight lookups.
    static constexpr int SHIFTED_CRS = 3;
    [[nodiscard]] static Size drop_shifted(const char* from, const Vec* parts, std::uint64_t mask, char* to) noexcept {
        // Opaque, so that the compiler cannot see PLACES unwritten and
        // move it to the read-only data.
        const char* places = PLACES.data();
        asm("" : "+r"(places));
        const Vec low_places = load(places);
        const Vec high_places = load(places + WIDTH);
        Vec low = parts[0];
        Vec high = parts[1];
        std::uint64_t crs = mask;
        for (int shift = 1; shift <= SHIFTED_CRS; ++shift) {
            // The places from the shift-th CR's, less the CRs before it,
            // on; none where there is no such CR (its place 128).
            const int gap = std::countr_zero(crs) + static_cast<int>(crs == 0) * 64 - (shift - 1);
            crs &= crs - 1;
            // Opaque, so that no branch on the CRs left is made of it.
            asm("" : "+r"(crs));
            const Vec before = _mm256_set1_epi8(static_cast<char>(gap - 1));
            low = _mm256_blendv_epi8(low, load(from + shift), _mm256_cmpgt_epi8(low_places, before));
            high = _mm256_blendv_epi8(high, load(from + WIDTH + shift), _mm256_cmpgt_epi8(high_places, before));
        }
        store(to, low);
        store(to + WIDTH, high);
        return static_cast<Size>(64 - std::popcount(mask));
    }
};

}  // namespace
}  // namespace platform::scan_kernels

#include "platform/scan/blocks.h"

PLATFORM_TARGET_END()

namespace platform::scan_kernels {
constinit const Kernel AVX2 = PLATFORM_SCAN_KERNEL("avx2", cpu_features::has_avx2, Blocks<Avx2>);
}  // namespace platform::scan_kernels

#endif
