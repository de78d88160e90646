// The INT 21h services the DOS system part uses. int21-386.cpp and
// int21-8086.cpp make the calls; the host tests of the system part script
// their results instead.
#pragma once

#include <cstdint>

namespace platform::dos {

struct Result {
    std::uint16_t value;  // AX (or DX for device_info) on success, the error code on failure
    bool failed;          // the carry flag
};

// AH=3Fh and AH=40h: reads or writes at most `size` bytes with `handle`;
// value is the count.
[[nodiscard]] Result read_handle(std::uint16_t handle, char* buffer, std::uint16_t size);
[[nodiscard]] Result write_handle(std::uint16_t handle, const char* buffer, std::uint16_t size);
// AX=4400h: the device information word of `handle`; bit 7 marks a device.
[[nodiscard]] Result device_info(std::uint16_t handle);
// AX=4201h: moves the position of `handle` back by `count` bytes.
void seek_back(std::uint16_t handle, std::uint16_t count);
// AX=4201h by none: the position of `handle`, for the tests' own build
// that says where a run left its input (tests/dos/position.cpp).
[[nodiscard]] std::uint32_t position(std::uint16_t handle);

// The signed distance of a move back by `count`, as AX=4201h takes it in
// CX:DX: minus `count`, in 32 bits, so that a move by none stays put.
struct SeekDistance {
    std::uint16_t high;  // CX
    std::uint16_t low;   // DX
};
[[nodiscard]] constexpr SeekDistance back_by(std::uint16_t count) {
    const std::uint32_t distance = 0u - std::uint32_t{count};
    return {static_cast<std::uint16_t>(distance >> 16), static_cast<std::uint16_t>(distance)};
}
// The command tail in the PSP (psp.cpp): what followed the program's name,
// `length` bytes of it.
[[nodiscard]] const char* command_tail(std::uint8_t& length);

}  // namespace platform::dos
