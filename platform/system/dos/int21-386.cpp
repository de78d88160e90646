// The INT 21h calls themselves. A .COM program runs with CS = DS = SS, so
// a pointer's low 16 bits are its offset in the segment that DOS sees.
#include "platform/system/dos/int21.h"

#include <cstdint>

namespace platform::dos {

namespace {

[[nodiscard]] std::uint16_t offset_of(const char* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// AH=3Fh and AH=40h take the same registers: handle, count, buffer.
[[nodiscard]] Result transfer(std::uint16_t function, std::uint16_t handle, const char* buffer, std::uint16_t size) {
    std::uint16_t value = function;
    bool failed = false;
    asm volatile("int $0x21"
                 : "+a"(value), "=@ccc"(failed)
                 : "b"(handle), "c"(size), "d"(offset_of(buffer))
                 : "memory");
    return {value, failed};
}

}  // namespace

Result read_handle(std::uint16_t handle, char* buffer, std::uint16_t size) {
    return transfer(0x3f00, handle, buffer, size);
}

Result write_handle(std::uint16_t handle, const char* buffer, std::uint16_t size) {
    return transfer(0x4000, handle, buffer, size);
}

Result device_info(std::uint16_t handle) {
    std::uint16_t value = 0x4400;
    std::uint16_t info = 0;
    bool failed = false;
    asm volatile("int $0x21" : "+a"(value), "=d"(info), "=@ccc"(failed) : "b"(handle));
    return {failed ? value : info, failed};
}

void seek_back(std::uint16_t handle, std::uint16_t count) {
    // CX:DX is the signed distance. A device does not move. The call
    // leaves the new position in DX:AX, which are unused here but changed.
    std::uint16_t value = 0x4201;
    const SeekDistance distance = back_by(count);
    std::uint16_t distance_low = distance.low;
    asm volatile("int $0x21"
                 : "+a"(value), "+d"(distance_low)
                 : "b"(handle), "c"(distance.high)
                 : "cc");
}

std::uint32_t position(std::uint16_t handle) {
    std::uint16_t low = 0x4201;
    std::uint16_t high = 0;
    asm volatile("int $0x21" : "+a"(low), "+d"(high) : "b"(handle), "c"(std::uint16_t{0}) : "cc");
    return std::uint32_t{high} << 16 | low;
}

}  // namespace platform::dos
