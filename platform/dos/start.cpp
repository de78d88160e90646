// The start of a .COM program: DOS jumps to offset 0x100 of the image, with
// the stack at the top of the 64 KiB segment. The command line, in the PSP
// below 0x100, is the system part's to look at.
#include <cstdint>

extern "C" char __bss_start[];
extern "C" char __bss_end[];

int main(int argc, char** argv);

namespace {

[[noreturn]] void exit_process(int status) {
    // AH=4Ch: end the process with the low 8 bits of the status in AL.
    asm volatile("int $0x21" : : "a"(static_cast<std::uint16_t>(0x4c00 | (status & 0xff))));
    __builtin_unreachable();
}

}  // namespace

// DOS does not zero .bss; the streams and all other zero-initialised
// state live there.
extern "C" [[noreturn]] void dos_start() {
    for (char* at = __bss_start; at != __bss_end; ++at) *at = 0;
    exit_process(main(0, nullptr));
}

// The first bytes of the image. clang's 16-bit code addresses the stack
// through ESP, whose top half DOS leaves undefined; then the rest in C++.
asm(R"(
    .section .start, "ax"
    .code16gcc
    .globl _start
_start:
    cld
    movzwl %sp, %esp
    calll dos_start
    .previous
)");
