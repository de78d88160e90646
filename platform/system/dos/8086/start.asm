; The start of a .COM program on any PC, from the 8088 up: DOS jumps to
; offset 100h of the image, with CS = DS = ES = SS and the stack at the top
; of the 64 KiB segment. Every instruction here, and in all that the C
; compiler makes with -0, is one the 8086 has.
;
; Assembled with PROGRAM_NAME defined (the refusal's name for the
; program), and with DOS_FORCE_OLD_DOS in the test build that takes the
; refusal on any DOS.

        .8086

; One group, the code first, so that every offset, of code or of data, is
; one from the start of the segment; .bss last, and its end.
DGROUP  group   _TEXT, CONST, CONST2, _DATA, _BSS, _BSSEND

_TEXT   segment word public 'CODE'
        extrn   _Z4mainiPPc_:near       ; main(int, char**), as C++ names it
        org     100h
        public  _start
_start:
        ; DOS 1 has neither handles nor AH=4Ch: it gets a line through
        ; AH=09h, and the end through INT 20h.
        mov     ah, 30h
        int     21h
        cmp     al, 2
ifdef DOS_FORCE_OLD_DOS
        jmp     short too_old
else
        jae     new_enough
endif
too_old:
        mov     dx, offset DGROUP:dos_too_old
        mov     ah, 09h
        int     21h
        int     20h
new_enough:
        ; DOS does not zero .bss; the streams and all other
        ; zero-initialised state live there.
        cld
        mov     di, offset DGROUP:first_bss_byte
        mov     cx, offset DGROUP:past_bss
        sub     cx, di
        xor     ax, ax
        rep     stosb
        ; main(0, nullptr); the command line is the system part's to read
        ; in the PSP. Its result's low 8 bits are the status.
        cwd
        call    _Z4mainiPPc_
        mov     ah, 4ch
        int     21h
_TEXT   ends

; Data, not code: the range that the 8086 check reads holds instructions
; alone.
CONST   segment word public 'DATA'
dos_too_old     db      PROGRAM_NAME, ' needs DOS 2.0 or later', 13, 10, '$'
CONST   ends

CONST2  segment word public 'DATA'
CONST2  ends

_DATA   segment word public 'DATA'
_DATA   ends

_BSS    segment word public 'BSS'
first_bss_byte       label   byte
_BSS    ends

_BSSEND segment word public 'BSS'
past_bss         label   byte
_BSSEND ends

        end     _start
