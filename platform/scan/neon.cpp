// The block algorithm with NEON (Advanced SIMD), which every aarch64 CPU
// has: 16 bytes a vector, and a block a vector. NEON has no movemask: its
// cheap mask of a compare is four bits a byte, a narrowing shift of the
// compare's bytes, so that the block of a 64-bit mask is 16 bytes. Only
// the line-feed marks, which must be a bit a byte, weigh the lanes and add
// them up.
#include "platform/scan/kernels.h"

#if PLATFORM_SCAN_NEON
#include <arm_neon.h>

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>

#include "platform/scan/kept_indices.h"

namespace platform::scan_kernels {
namespace {

struct Neon {
    using Vec = uint8x16_t;
    static constexpr Size WIDTH = 16;
    static constexpr unsigned MASK_BITS = 4;
    [[nodiscard]] static Vec load(const char* at) noexcept { return vld1q_u8(reinterpret_cast<const std::uint8_t*>(at)); }
    static void store(char* at, Vec v) noexcept { vst1q_u8(reinterpret_cast<std::uint8_t*>(at), v); }
    [[nodiscard]] static Vec splat(char c) noexcept { return vdupq_n_u8(static_cast<std::uint8_t>(c)); }
    // Each byte of a compare, 0 or 0xFF, as four bits of a 64-bit mask.
    [[nodiscard]] static std::uint64_t mask(Vec compare) noexcept {
        return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(compare), 4)), 0);
    }
    [[nodiscard]] static std::uint64_t matches(Vec v, Vec wanted) noexcept { return mask(vceqq_u8(v, wanted)); }
    // A byte is a CR or a Ctrl-Z when a table of the 32 bytes below a
    // space, looked up by it, says so: one lookup for both (those beyond
    // the table look up 0).
    static constexpr auto CR = static_cast<std::uint8_t>(text_mode::CARRIAGE_RETURN);
    static constexpr auto Z = static_cast<std::uint8_t>(text_mode::CTRL_Z);
    static_assert(CR < 32 && Z < 32, "the table holds both");
    [[nodiscard]] static uint8x16x2_t special_table() noexcept {
        static constexpr auto TABLE = [] {
            std::array<std::uint8_t, 32> table{};
            table[CR] = table[Z] = 0xff;
            return table;
        }();
        return vld1q_u8_x2(TABLE.data());
    }
    [[nodiscard]] static Vec special_lanes(Vec v) noexcept { return vqtbl2q_u8(special_table(), v); }
    [[nodiscard]] static std::uint64_t specials(Vec v) noexcept { return mask(special_lanes(v)); }
    [[nodiscard]] static Vec either(Vec a, Vec b) noexcept { return vorrq_u8(a, b); }
    // The lanes of a compare weighed 1 to 128 in each half, for the bit a
    // byte of their sums.
    [[nodiscard]] static Vec weighed(Vec compare) noexcept {
        static constexpr std::uint8_t WEIGHTS[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        return vandq_u8(compare, vld1q_u8(WEIGHTS));
    }
    [[nodiscard]] static std::uint64_t marks64(const char* at, Vec wanted) noexcept {
        const Vec a = weighed(vceqq_u8(load(at), wanted));
        const Vec b = weighed(vceqq_u8(load(at + 16), wanted));
        const Vec c = weighed(vceqq_u8(load(at + 32), wanted));
        const Vec d = weighed(vceqq_u8(load(at + 48), wanted));
        const Vec sums = vpaddq_u8(vpaddq_u8(vpaddq_u8(a, b), vpaddq_u8(c, d)), vdupq_n_u8(0));
        return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
    }
    // The CRs of the block (the lanes of `dropped`), a bit a byte for each
    // half, look up where each half's kept bytes come from; one table
    // lookup packs both, and each half goes where the bytes kept before it
    // end.
    [[nodiscard]] static Size drop(const Vec* parts, std::uint64_t dropped, char* to) noexcept {
        const Vec v = parts[0];
        const Vec crs = weighed(vceqq_u8(v, splat(text_mode::CARRIAGE_RETURN)));
        const unsigned low = vaddv_u8(vget_low_u8(crs));
        const unsigned high = vaddv_u8(vget_high_u8(crs));
        const uint8x16_t indices = vaddq_u8(
            vcombine_u8(vcreate_u8(KEPT_INDICES[low]), vcreate_u8(KEPT_INDICES[high])),
            vcombine_u8(vdup_n_u8(0), vdup_n_u8(8)));
        const Vec packed = vqtbl1q_u8(v, indices);
        vst1_u8(reinterpret_cast<std::uint8_t*>(to), vget_low_u8(packed));
        vst1_u8(reinterpret_cast<std::uint8_t*>(to + 8 - std::popcount(low)), vget_high_u8(packed));
        return static_cast<Size>(16 - static_cast<Size>(std::popcount(dropped)) / MASK_BITS);
    }
};

}  // namespace
}  // namespace platform::scan_kernels

#include "platform/scan/blocks.h"

namespace platform::scan_kernels {

constinit const Kernel NEON = PLATFORM_SCAN_KERNEL("neon", runs_everywhere, Blocks<Neon>);

}  // namespace platform::scan_kernels

#endif
