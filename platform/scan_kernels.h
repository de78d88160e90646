// Internal to the scanning module and its tests: every operation of
// scan.h that depends on the instruction set, in one form per instruction
// set, behind one table. The streams call the chosen form through scan.h;
// the tests hand every form the CPU can run to the same checks, the
// bytewise reference included, so that no form goes untested on any
// machine.
#pragma once

#include <cstdint>
#include <span>

#include "platform/scan.h"

namespace platform::scan_kernels {

// Each operation does all of what its scan.h function promises.
struct Kernel {
    const char* name;
    // Whether this CPU can run the form.
    bool (*usable)() noexcept;
    Size (*find_byte)(const char* bytes, Size size, char byte) noexcept;
    Copied (*copy_text_until)(const char* from, Size size, char delimiter, char* to, Size room, bool pairs) noexcept;
    DosInput (*translate_dos_input)(char* bytes, Size size) noexcept;
    void (*mark_byte)(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept;
};

// Every form built for this CPU family, the one-byte-at-a-time reference
// first.
[[nodiscard]] std::span<const Kernel> all() noexcept;

// The form the streams use: the best usable one, chosen at start-up.
[[nodiscard]] const Kernel& active() noexcept;
// Makes `kernel`, which must be usable, the one the streams use.
void use(const Kernel& kernel) noexcept;

}  // namespace platform::scan_kernels
