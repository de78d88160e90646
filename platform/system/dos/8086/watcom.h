/* Read by Open Watcom's C compiler before the C that llvm-cbe makes of a
   whole program: what that C takes for granted of a GNU compiler, the
   calling convention, and the few places where the program asks for
   instructions of its own. */

/* llvm-cbe's saturating subtract names a constant it never defines. */
#define USHRT0 0
/* Alignment and other attributes: the 8086 build has no use for them. */
#define __attribute__(x)
#define inline __inline
/* Where LLVM knows control never comes, C has no word for it. */
#define __builtin_unreachable()

/* Every function is the program's own, compiled together: none needs to
   keep any register for its caller, which spares a push and a pop of
   each register a function uses. */
#pragma aux default modify [ax bx cx dx si di es]

/* dos_int21(AX, BX, CX, DX): INT 21h. Back in DX:AX: AX, and DX all ones
   when the carry flag came back set (the call failed), else 0. */
#pragma aux dos_int21 = \
    "int 21h" \
    "sbb dx, dx" \
    parm [ax] [bx] [cx] [dx] \
    value [dx ax] \
    modify exact [ax bx cx dx];

/* dos_device_word(BX): AX=4400h, the device information of handle BX.
   Back as dos_int21, with the word in AX when the call succeeded. */
#pragma aux dos_device_word = \
    "mov ax, 4400h" \
    "int 21h" \
    "jc failed" \
    "mov ax, dx" \
    "failed:" \
    "sbb dx, dx" \
    parm [bx] \
    value [dx ax] \
    modify exact [ax dx];

/* The string instructions below take ES for DS: a .COM starts with the
   two equal, and in the small model the C compiler only ever loads ES
   with DS (before a copy of its own), nor does any INT 21h call here
   change it. */

/* dos_position(BX): AX=4201h by none, the position of handle BX in
   DX:AX. */
#pragma aux dos_position = \
    "mov ax, 4201h" \
    "xor cx, cx" \
    "xor dx, dx" \
    "int 21h" \
    parm [bx] \
    value [dx ax] \
    modify exact [ax cx dx];

/* dos_find(DI, CX, AL): the first AL in DI[0, CX), or DI + CX. With CX 0
   `repne scasb` would leave ZF as it found it. */
#pragma aux dos_find = \
    "jcxz done" \
    "repne scasb" \
    "jne done" \
    "dec di" \
    "done:" \
    parm [di] [cx] [al] \
    value [di] \
    modify exact [di cx];

/* dos_move(DI, SI, CX): copies CX bytes up from SI to DI, a word a step
   and then the odd byte (the bit `shr` shifts out), so that DI may
   overlap the source at or below it. Back: DI past the copy. */
#pragma aux dos_move = \
    "shr cx, 1" \
    "rep movsw" \
    "adc cx, cx" \
    "rep movsb" \
    parm [di] [si] [cx] \
    value [di] \
    modify exact [di si cx];

/* The C library calls that llvm-cbe makes of copies and fills: the same
   instructions in place, as the C compiler would make them of its own.
   (The engine's one move that may overlap is string_ops::move, dos_move
   above; no memmove is left to call.) */
#pragma aux memcpy = \
    "push di" \
    "shr cx, 1" \
    "rep movsw" \
    "adc cx, cx" \
    "rep movsb" \
    "pop ax" \
    parm [di] [si] [cx] \
    value [ax] \
    modify exact [ax di si cx];
#pragma aux memset = \
    "push di" \
    "rep stosb" \
    "pop ax" \
    parm [di] [dx ax] [cx] \
    value [ax] \
    modify exact [ax di cx];
