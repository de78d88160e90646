// Internal to the scanning module and its tests: the forms of its block
// loops, one per instruction set, behind one table. The streams call the
// chosen form through scan.h; the tests hand every form the CPU can run to
// the same checks, so that none goes untested on any machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace platform::scan_kernels {

struct Kernel {
    std::string_view name;
    // Whether this CPU can run the form.
    bool (*usable)() noexcept;
    // DOS input translation of the whole 64-byte blocks of data[0, size),
    // as translate_dos_input does it: moves the kept bytes down to `kept`
    // and returns where the blocks it did end; sets ctrl_z and returns the
    // start of the block that holds one. The bytes from there on are left
    // to the one-byte rule.
    std::size_t (*translate_blocks)(char* data, std::size_t size, std::size_t& kept, bool& ctrl_z) noexcept;
    // The marks of `byte` in the whole 64-byte blocks of bytes[0, size), as
    // mark_byte gives them; returns how many words it wrote.
    std::size_t (*mark_blocks)(const char* bytes, std::size_t size, char byte, std::uint64_t* marks) noexcept;
};

// Every form built for this CPU family, the one-byte reference first
// (whose block loops do nothing and leave it all to the one-byte rule).
[[nodiscard]] std::span<const Kernel> all() noexcept;

// The form the streams use: the best usable one, chosen at start-up.
[[nodiscard]] const Kernel& active() noexcept;
// Makes `kernel`, which must be usable, the one the streams use.
void use(const Kernel& kernel) noexcept;

}  // namespace platform::scan_kernels
