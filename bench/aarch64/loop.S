// A program of known length for the instruction count's check: 4 + 2 * N
// instructions, N = 1000000, and no C library.
    .global _start
    .text
_start:
    movz x0, #0x4240
    movk x0, #0xf, lsl #16
1:  subs x0, x0, #1
    b.ne 1b
    mov x8, #93
    svc #0
