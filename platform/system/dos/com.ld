/* A .COM image: one segment, loaded at offset 0x100 after the PSP. The
   entry comes first; .bss takes no room in the file, and the stack grows
   down from the top of the segment towards it. */
ENTRY(_start)
SECTIONS {
  . = 0x100;
  .text : { KEEP(*(.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : { KEEP(*(.init_array .init_array.*)) }
  .data : { *(.data .data.*) }
  __bss_start = .;
  .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
  __bss_end = .;
  /* The file is the image up to here; each program keeps within 4 KiB. */
  ASSERT(__bss_start - 0x100 <= 4096, "a .COM program must fit in 4 KiB")
  /* The line buffer (1000 bytes) and the calls below it need stack. */
  ASSERT(__bss_end <= 0x10000 - 8192, "no room left for the stack")
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
