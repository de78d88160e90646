// The three DOS services the streams use, one INT 21h call each. int21.cpp
// makes the calls; the host tests script their results instead.
#pragma once

#include <cstdint>

namespace platform::dos {

struct Result {
    std::uint16_t value;  // AX (or DX for device_info) on success, the error code on failure
    bool failed;          // the carry flag
};

// AH=3Fh: reads at most `size` bytes from `handle`; value is the count.
[[nodiscard]] Result read_handle(std::uint16_t handle, char* buffer, std::uint16_t size);
// AH=40h: writes `size` bytes to `handle`; value is the count written.
[[nodiscard]] Result write_handle(std::uint16_t handle, const char* buffer, std::uint16_t size);
// AX=4400h: the device information word of `handle`; bit 7 marks a device.
[[nodiscard]] Result device_info(std::uint16_t handle);

}  // namespace platform::dos
