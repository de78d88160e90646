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

#ifndef DOS_PROGRAM_NAME
#define DOS_PROGRAM_NAME "PROGRAM"
#endif
// Test builds take the refusals' branches on any machine.
#if DOS_FORCE_OLD_DOS
#define DOS_NEW_ENOUGH "jmp 1f"
#else
#define DOS_NEW_ENOUGH "jae 2f"
#endif
#if DOS_FORCE_OLD_CPU
#define DOS_CPU_186 "jmp 3f"
#define DOS_CPU_286 "jmp 3f"
#else
#define DOS_CPU_186 "je 3f"
#define DOS_CPU_286 "jz 3f"
#endif

// The first bytes of the image, plain 8086 code up to the test of the CPU:
// on anything older than a 386 the code after it, with its 32-bit operand
// prefixes, would run as something else. DOS 1 has neither handles nor
// AH=4Ch: it gets a line through AH=09h and the end through INT 20h. Then
// the usual FLAGS test: bits 12 to 15 stay set on an 8086 or 186, and stay
// clear on a 286 in real mode. clang's 16-bit code then addresses the
// stack through ESP, whose top half DOS leaves undefined; the rest is C++.
// The lines are data, out of the code that tests/dos/check_8086.py reads.
asm(R"(
    .section .start, "ax"
    .code16
    .globl _start
_start:
    cld
    movb $0x30, %ah
    int $0x21
    cmpb $2, %al
    )" DOS_NEW_ENOUGH R"(
1:  movw $dos_too_old, %dx
    movb $0x09, %ah
    int $0x21
    int $0x20
2:  pushf
    popw %cx
    movw %cx, %ax
    andw $0x0fff, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xf000, %ax
    cmpw $0xf000, %ax
    )" DOS_CPU_186 R"(
    movw %cx, %ax
    orw $0xf000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    pushw %cx
    popf
    testw $0xf000, %ax
    )" DOS_CPU_286 R"(
    .code16gcc
    movzwl %sp, %esp
    calll dos_start
    .code16
3:  movw $2, %bx
    movw $cpu_too_old, %dx
    movw $(cpu_too_old_end - cpu_too_old), %cx
    movb $0x40, %ah
    int $0x21
    movw $0x4c01, %ax
    int $0x21
    .pushsection .rodata
dos_too_old:
    .ascii ")" DOS_PROGRAM_NAME R"( needs DOS 2.0 or later\r\n$"
cpu_too_old:
    .ascii ")" DOS_PROGRAM_NAME R"( needs a 386 or later\r\n"
cpu_too_old_end:
    .popsection
    .code16gcc
    .previous
)");
