// The byte shuffles that pack what a block keeps of eight bytes, for the
// forms whose shuffle looks its indices up (AVX2's PSHUFB, NEON's TBL):
// for each mask of 8 bytes, a bit set for each byte to drop, the indices of
// the bytes kept, packed low, then 0x80s, which either shuffle makes zero.
// Made by the compiler, 2 KiB of read-only data. Internal to the forms that
// include it.
#pragma once

#include <array>
#include <cstdint>

namespace platform::scan_kernels {

inline constexpr std::array<std::uint64_t, 256> KEPT_INDICES = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t indices = 0;
        unsigned kept = 0;
        for (unsigned k = 0; k < 8; ++k)
            if ((mask >> k & 1) == 0) indices |= std::uint64_t{k} << (8 * kept++);
        for (; kept < 8; ++kept) indices |= std::uint64_t{0x80} << (8 * kept);
        table[mask] = indices;
    }
    return table;
}();

}  // namespace platform::scan_kernels
