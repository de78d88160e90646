; What the C compiler calls where the 8086 has no instruction of its own:
; the 32-bit multiply and divide, with Open Watcom's registers (a in
; DX:AX, b in CX:BX). Each keeps every register it does not answer in.

        .8086

DGROUP  group   _TEXT

_TEXT   segment word public 'CODE'
        assume  cs:_TEXT

; DX:AX = DX:AX * CX:BX, the low 32 bits, signed or not alike: the high
; halves' cross products add to the high word of the low halves' product.
        public  __U4M, __I4M
__U4M:
__I4M:
        push    si
        push    cx
        xchg    si, ax          ; SI = a's low half
        mov     ax, dx
        mul     bx              ; a high * b low
        xchg    cx, ax          ; CX = that, AX = b's high half
        mul     si              ; b high * a low
        add     cx, ax
        mov     ax, si
        mul     bx              ; a low * b low, whole
        add     dx, cx
        pop     cx
        pop     si
        ret

; DX:AX / CX:BX, unsigned: the quotient in DX:AX, the remainder in CX:BX.
; A bit at a time, as on paper: the dividend is shifted into the
; remainder, and wherever the divisor fits, it is taken away and the
; quotient's bit, in the place the dividend's bit left, is set.
        public  __U4D
__U4D:
        push    si
        push    di
        push    bp
        xor     si, si          ; the remainder, DI:SI
        xor     di, di
        mov     bp, 32
next_bit:
        shl     ax, 1
        rcl     dx, 1
        rcl     si, 1
        rcl     di, 1
        jc      fits            ; 33 bits: more than any divisor
        cmp     di, cx
        jb      next
        ja      fits
        cmp     si, bx
        jb      next
fits:
        sub     si, bx
        sbb     di, cx
        inc     ax
next:
        dec     bp
        jnz     next_bit
        mov     bx, si
        mov     cx, di
        pop     bp
        pop     di
        pop     si
        ret

_TEXT   ends
        end
