// The reference with the C library's memchr for finding a byte: it has a
// fast form for every CPU it runs on (glibc picks its AVX2 or EVEX one at
// load time). The best form where no block loops of our own are built.
#include <cstdint>
#include <cstring>

#include "platform/scan/kernels.h"

namespace platform::scan_kernels {

Size memchr::find_byte(const char* bytes, Size size, char byte) noexcept {
    if (size == 0) return 0;
    // No span is larger than PTRDIFF_MAX. Saying so keeps GCC from warning
    // of a memchr bound it cannot rule out alone.
    if (size > static_cast<Size>(PTRDIFF_MAX)) __builtin_unreachable();
    const void* hit = std::memchr(bytes, byte, size);
    return hit == nullptr ? size : static_cast<Size>(static_cast<const char*>(hit) - bytes);
}

constinit const Kernel MEMCHR = PLATFORM_SCAN_KERNEL("memchr", runs_everywhere, memchr);

}  // namespace platform::scan_kernels
