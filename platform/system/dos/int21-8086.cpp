// The INT 21h calls of the 8086 build. Its code reaches the CPU through C,
// whose compiler makes each of the three calls below the instructions
// themselves (8086/watcom.h), with the registers in and out as named. A
// .COM program runs with CS = DS = SS, so a pointer is its offset in the
// segment that DOS sees.
#include <cstdint>

#include "platform/system/dos/int21.h"

// INT 21h with AX, BX, CX and DX; back: AX in the low half, and in the
// high half all ones when the carry flag was set, 0 when clear.
extern "C" std::uint32_t dos_int21(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) noexcept;
// AX=4400h for handle BX; back as dos_int21, with DX in place of AX when
// the call succeeded.
extern "C" std::uint32_t dos_device_word(std::uint16_t bx) noexcept;
// AX=4201h for handle BX with CX:DX 0: the position, DX:AX.
extern "C" std::uint32_t dos_position(std::uint16_t bx) noexcept;

namespace platform::dos {

namespace {

[[nodiscard]] std::uint16_t offset_of(const char* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

[[nodiscard]] Result result_of(std::uint32_t registers) {
    return {static_cast<std::uint16_t>(registers), (registers >> 16) != 0};
}

}  // namespace

Result read_handle(std::uint16_t handle, char* buffer, std::uint16_t size) {
    return result_of(dos_int21(0x3f00, handle, size, offset_of(buffer)));
}

Result write_handle(std::uint16_t handle, const char* buffer, std::uint16_t size) {
    return result_of(dos_int21(0x4000, handle, size, offset_of(buffer)));
}

Result device_info(std::uint16_t handle) { return result_of(dos_device_word(handle)); }

void seek_back(std::uint16_t handle, std::uint16_t count) {
    // CX:DX is the signed distance. A device does not move.
    const SeekDistance distance = back_by(count);
    (void)dos_int21(0x4201, handle, distance.high, distance.low);
}

std::uint32_t position(std::uint16_t handle) { return dos_position(handle); }

}  // namespace platform::dos
