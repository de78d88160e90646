# add_filter_program(name): a filter program of the folder `name`, its
# main.cpp over the program's library and this system's platform part, and
# its manual page, name.1.in, with the system's own fragments from man/ in
# it (see man/README). On Unix the page is installed gzipped; the Windows and
# DOS packages take it as HTML and as DOS text (packaging/).

if(PLATFORM_DOS)
  set(FILTER_SYSTEM dos)
elseif(WIN32)
  set(FILTER_SYSTEM windows)
else()
  set(FILTER_SYSTEM unix)
endif()
if(WIN32)
  set(PROGRAM_DESTINATION .)  # the top of the ZIP
else()
  set(PROGRAM_DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
find_program(GZIP gzip)
find_program(MANDOC mandoc)

# The text of man/`fragment`.mdoc, and of man/`fragment`.`FILTER_SYSTEM`.mdoc
# after it where there is one, filled in, in `variable`.
function(read_page_fragment variable fragment)
  file(READ ${PROJECT_SOURCE_DIR}/man/${fragment}.mdoc text)
  set(own ${PROJECT_SOURCE_DIR}/man/${fragment}.${FILTER_SYSTEM}.mdoc)
  if(EXISTS ${own})
    file(READ ${own} more)
    string(APPEND text "${more}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/${fragment}.mdoc)
  string(CONFIGURE "${text}" text @ONLY)
  string(STRIP "${text}" text)
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

function(add_filter_program name)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_lib platform_engine platform_system project_options lean_runtime)
  if(PLATFORM_DOS)
    # TRIMTAIL.COM, CUTLEAD.COM, UNCOMMEN.COM: DOS names are 8.3.
    string(TOUPPER ${name} dos_name)
    string(SUBSTRING ${dos_name} 0 8 dos_name)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${dos_name} SUFFIX .COM)
    target_link_libraries(${name} PRIVATE dos_runtime)
    dos_start_code(${name} ${dos_name})
  elseif(WIN32)
    # Everything linked in: the programs need no DLL beyond the system's.
    # No time of the link in the header: two links of one source are one
    # file.
    target_link_options(${name} PRIVATE -static -Wl,--no-insert-timestamp)
  elseif(NOT ENABLE_SANITIZERS)
    # Whatever of the compiler's runtime is left is linked in, so that no
    # libstdc++ is loaded at start-up.
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  if(NOT PLATFORM_DOS AND NOT WIN32 AND CMAKE_OBJCOPY)
    # The compilers' names and versions, which the start files bring in
    # whatever the flags, are nothing the program runs on; strip keeps them.
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:${name}>
      VERBATIM)
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${PROGRAM_DESTINATION})

  # The page's system fragments.
  set(PROGRAM ${name})
  # How far past a Ctrl-Z the note looks: a file can be read on and given
  # back, except by the compact DOS programs; a pipe or a terminal cannot.
  if(FILTER_SYSTEM STREQUAL dos)
    set(CTRL_Z_REACH "What is looked at is what came in the same read as the Ctrl-Z,\na whole buffer of 24 KiB from a file: text that comes after that goes\nwithout a word.")
  else()
    set(CTRL_Z_REACH "From a file the note is written whenever text comes in the read that\nheld the Ctrl-Z or within 128 KiB after it, which are read and given\nback, so that the file is still left just past the Ctrl-Z; from a pipe or\na terminal, which cannot be read on and given back, only what came in the\nsame read as the Ctrl-Z is looked at, and text that comes after that goes\nwithout a word.")
  endif()
  # What UTF-16 and UTF-32 text without a mark is known by: the compact
  # DOS programs know UTF-16 of ASCII text alone.
  if(FILTER_SYSTEM STREQUAL dos)
    set(UNMARKED_UNICODE "So is UTF-16 text without a mark: over its first 64 bytes, or all of them
when it is shorter (8 at least, and an even number), every second byte is
a NUL, no other one is, and three in four of the others are printable
ASCII, tabs or line ends.
Text in an 8-bit or double-byte code page, or in UTF-8, has no such NULs
and is never refused.
The program has no room for more: UTF-16 of other scripts, and UTF-32
without a mark, go through as bytes.")
  else()
    set(UNMARKED_UNICODE "So is UTF-16 or UTF-32 text without a mark, as its first 64 bytes show
it, or all of them when it is shorter (8 at least, and whole code units),
in either byte order.
It is known by its NUL bytes, which text in an 8-bit or double-byte code
page, or in UTF-8, does not have: such text is never refused.
UTF-16 is known by a NUL for the high byte of every character below
U+0100 (spaces, digits, line ends, Latin letters), all on the same side
of the pairs, and next to none on the other.
UTF-32 is known by two or three NULs in every four bytes at fixed places.
Neither is taken for it where the bytes beside the NULs pair up as 8-bit
text does, or hold characters of many scripts at once.
What cannot be told goes through as bytes: UTF-16 whose first 32
characters are all from U+0100 up, such as CJK text without a space, a
digit or a line end, is as good as double-byte text.")
  endif()
  if(FILTER_SYSTEM STREQUAL dos)
    # Which PCs the programs run on: the 8086 build's on all of them; the
    # 386 build's from the 386 up, and beside the 8086 build's in the ZIP.
    if(PLATFORM_DOS_8086)
      set(DOS_MACHINES "It runs on every PC, from the 8088 up.")
    elseif(DOS8086_BUILD)
      set(DOS_MACHINES "The program in
.Pa BIN
runs on every PC, from the 8088 up; the one in
.Pa BIN\\e386
does the same a little faster, on a 386 or later.")
    else()
      set(DOS_MACHINES "It needs a 386 or later.")
    endif()
    set(DEAD_PIPE ",")
    set(FULL_DISK "disk full")
    set(END_KEYS "Ctrl-Z, then Enter")
  elseif(FILTER_SYSTEM STREQUAL windows)
    set(DEAD_PIPE ", or on a pipe whose reader has gone,")
    set(FULL_DISK "There is not enough space on the disk")
    set(END_KEYS "Ctrl-Z, then Enter")
  else()
    set(DEAD_PIPE ", or on a pipe whose reader has\ngone while\n.Dv SIGPIPE\nis ignored,")
    set(FULL_DISK "\\&No space left on device")
    set(END_KEYS "Ctrl-D")
  endif()
  if(DOS_TEXT_MODE)
    read_page_fragment(TEXT_MODE_PARAGRAPH text-mode)
  else()
    read_page_fragment(TEXT_MODE_PARAGRAPH untranslated)
  endif()
  read_page_fragment(INPUT_PARAGRAPHS input)
  read_page_fragment(ARGUMENTS_PARAGRAPH arguments)
  read_page_fragment(EXIT_STATUS_SECTION exit-status)
  # EXAMPLES and SEE ALSO in the system's own terms: its shell, its tools,
  # its names.
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/examples.${FILTER_SYSTEM}.mdoc EXAMPLES)
  string(STRIP "${EXAMPLES}" EXAMPLES)
  # After them, what the system's examples share (man/examples.dos.mdoc:
  # which shells run them).
  set(shared_examples ${PROJECT_SOURCE_DIR}/man/examples.${FILTER_SYSTEM}.mdoc)
  if(EXISTS ${shared_examples})
    file(READ ${shared_examples} more)
    string(APPEND EXAMPLES "\n${more}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shared_examples})
  endif()
  string(STRIP "${EXAMPLES}" EXAMPLES)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/examples.${FILTER_SYSTEM}.mdoc)
  set(others ${FILTER_PROGRAMS})
  list(REMOVE_ITEM others ${name})
  list(SORT others)
  # On Unix the other programs stand among the system's pages, in order.
  set(see_also ${others} cut dos2unix expand tr unix2dos)
  list(SORT see_also)
  foreach(list_name others see_also)
    list(TRANSFORM ${list_name} PREPEND ".Xr ")
    list(TRANSFORM ${list_name} APPEND " 1")
  endforeach()
  list(JOIN others " ,\n" OTHER_PROGRAMS)
  list(JOIN see_also " ,\n" SEE_ALSO_XR)
  read_page_fragment(SEE_ALSO see-also)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${name}.1)
  configure_file(${name}.1.in ${page} @ONLY)
  set_property(GLOBAL APPEND PROPERTY FILTER_PAGES ${page})

  if(FILTER_SYSTEM STREQUAL unix)
    if(GZIP)
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${GZIP} -9 -n -k -f ${page}
        DEPENDS ${page} COMMENT "Compressing ${name}.1")
      add_custom_target(${name}_manual ALL DEPENDS ${page}.gz)
      install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
  if(BUILD_TESTING AND MANDOC)
    add_test(NAME ${name}_manual_lint COMMAND ${MANDOC} -T lint -W warning ${page})
  endif()
endfunction()
