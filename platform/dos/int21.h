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
// AX=4201h: moves the position of `handle` back by `count` bytes, 1 or
// more (the engine never moves it back by none).
void seek_back(std::uint16_t handle, std::uint16_t count);
// The command tail in the PSP: what followed the program's name, `length`
// bytes of it.
[[nodiscard]] const char* command_tail(std::uint8_t& length);

}  // namespace platform::dos
