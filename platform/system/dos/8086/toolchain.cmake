# The DOS build for every PC from the 8088 up. No compiler at hand makes
# 8086 code of C++20, so the same sources go there through C:
#   clang++ 19 --target=msp430   compiles them unchanged to LLVM bitcode,
#                                for a target with the DOS build's widths:
#                                16-bit int and pointers, 32-bit long
#   link.py                      the link: llvm-link and opt -Oz make one
#                                module of the program, llvm-cbe turns it
#                                into C, Open Watcom's wcc compiles that for
#                                the 8086 and wlink makes the .COM and its
#                                map, with start.asm and runtime.asm
# The tools are found on PATH, in their usual places, or where the cache
# says: LLVM19_BIN (Debian's clang-19 and llvm-19), LLVM_CBE (llvm-cbe's
# program) and WATCOM_BIN (the folder of wcc, wasm and wlink).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i8086)
set(PLATFORM_DOS ON)
set(PLATFORM_DOS_8086 ON)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(dos8086_dir ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(dos_dir ${dos8086_dir} DIRECTORY)

set(LLVM19_BIN /usr/lib/llvm-19/bin CACHE PATH "Folder of clang++, llvm-link, opt and llvm-dis of LLVM 19")
set(LLVM_CBE "" CACHE FILEPATH "llvm-cbe, the C back end for LLVM 19 (found on PATH and in /opt/llvm-cbe/bin when empty)")
set(WATCOM_BIN "" CACHE PATH "Folder of Open Watcom V2's wcc, wasm and wlink (found on PATH, in $WATCOM/binl and in /opt/watcom/binl when empty)")

# dos8086_tool(variable names... HINTS folders...): the program, or a stop
# that says which and where to point the build.
function(dos8086_tool variable what)
  cmake_parse_arguments(PARSE_ARGV 2 tool "" "" "NAMES;HINTS")
  find_program(${variable} NAMES ${tool_NAMES} HINTS ${tool_HINTS} NO_CACHE)
  if(NOT ${variable})
    list(JOIN tool_HINTS ", " places)
    message(FATAL_ERROR "The 8086 build needs ${what} (${tool_NAMES}): not found in ${places} or on PATH")
  endif()
  set(${variable} ${${variable}} PARENT_SCOPE)
endfunction()

dos8086_tool(dos8086_clang "clang++ 19" NAMES clang++-19 clang++ HINTS ${LLVM19_BIN})
dos8086_tool(dos8086_llvm_link "llvm-link 19" NAMES llvm-link-19 llvm-link HINTS ${LLVM19_BIN})
dos8086_tool(dos8086_opt "opt 19" NAMES opt-19 opt HINTS ${LLVM19_BIN})
dos8086_tool(dos8086_llvm_dis "llvm-dis 19" NAMES llvm-dis-19 llvm-dis HINTS ${LLVM19_BIN})
dos8086_tool(dos8086_llvm_ar "llvm-ar 19" NAMES llvm-ar-19 llvm-ar HINTS ${LLVM19_BIN})
if(LLVM_CBE)
  set(dos8086_cbe ${LLVM_CBE})
else()
  dos8086_tool(dos8086_cbe "llvm-cbe" NAMES llvm-cbe HINTS /opt/llvm-cbe/bin)
endif()
set(watcom_hints ${WATCOM_BIN} /opt/watcom/binl)
if(DEFINED ENV{WATCOM})
  list(PREPEND watcom_hints $ENV{WATCOM}/binl)
endif()
dos8086_tool(dos8086_wcc "Open Watcom's C compiler" NAMES wcc HINTS ${watcom_hints})
dos8086_tool(dos8086_wasm "Open Watcom's assembler" NAMES wasm HINTS ${watcom_hints})
dos8086_tool(dos8086_wlink "Open Watcom's linker" NAMES wlink HINTS ${watcom_hints})
dos8086_tool(dos8086_python "Python 3" NAMES python3)

# The compile, as for the 386 build (toolchain.cmake beside this folder)
# but for msp430 and to bitcode (-flto), which link.py takes whole.
set(CMAKE_CXX_COMPILER ${dos8086_clang})
set(CMAKE_CXX_COMPILER_TARGET msp430)
set(CMAKE_AR ${dos8086_llvm_ar})
set(CMAKE_CXX_FLAGS_INIT "-ffreestanding -fno-exceptions -fno-rtti -nostdlib \
-fno-asynchronous-unwind-tables -fno-stack-protector -nostdlibinc \
-isystem ${dos_dir}/include -isystem /usr/include/c++/12 -isystem /usr/include/x86_64-linux-gnu/c++/12 \
-include ${dos_dir}/freestanding.h -DPLATFORM_DOS=1 -DPLATFORM_COMPACT=1 -DPLATFORM_DOS_8086=1 -flto")

set(CMAKE_CXX_LINK_EXECUTABLE
  "${dos8086_python} ${dos8086_dir}/link.py --tools llvm-link=${dos8086_llvm_link} opt=${dos8086_opt} \
llvm-dis=${dos8086_llvm_dis} llvm-cbe=${dos8086_cbe} wcc=${dos8086_wcc} wasm=${dos8086_wasm} wlink=${dos8086_wlink} \
<LINK_FLAGS> -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
