// What the system part reads of the PSP, the 256 bytes that DOS puts
// before a program, in both builds.
#include <cstdint>

#include "platform/system/dos/int21.h"

namespace platform::dos {

const char* command_tail(std::uint8_t& length) {
    // At offset 80h of the PSP, which a .COM program shares its segment with:
    // the length, then the text.
    const auto* psp_tail = reinterpret_cast<const char*>(std::uintptr_t{0x80});
    length = static_cast<std::uint8_t>(psp_tail[0]);
    return psp_tail + 1;
}

}  // namespace platform::dos
