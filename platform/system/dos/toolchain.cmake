# The DOS build: clang++ for 16-bit real mode (386 and later), freestanding,
# linked by ld.lld into flat .COM images with com.ld. Each flag's reason:
#   -m16 -march=i386        real-mode code with 32-bit operand prefixes
#   -ffreestanding -nostdlib no C library, no start files; main is ordinary
#   -fno-exceptions -fno-rtti nothing of the C++ runtime is there
#   -nostdlibinc, -isystem  libstdc++'s headers only, in their freestanding
#                           subset (freestanding.h), over include/'s stand-ins
#   -ffunction-sections,    so that --gc-sections leaves out what no program
#   -fdata-sections         calls
#   -mregparm=3,            arguments in registers and small results too:
#   -freg-struct-return     everything is ours, built alike, so the calling
#                           convention is ours to choose
#   -fno-pic                a .COM is loaded at one known place
#   -flto                   ld.lld compiles the program whole, so that the
#                           engine's small wrappers vanish into their callers
# The size comes from the MinSizeRel configuration, which the dos preset
# makes -Oz (CMake's own is -Os, a few hundred bytes larger a program):
# CMake puts a configuration's flags after these, so Release would make it
# -O3.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(PLATFORM_DOS ON)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(dos_dir ${CMAKE_CURRENT_LIST_DIR})
set(libstdcxx_version 12)
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -nostdlib \
-fno-asynchronous-unwind-tables -fno-stack-protector -nostdlibinc \
-isystem ${dos_dir}/include -isystem /usr/include/c++/${libstdcxx_version} \
-isystem /usr/include/x86_64-linux-gnu/c++/${libstdcxx_version} \
-include ${dos_dir}/freestanding.h -DPLATFORM_DOS=1 -DPLATFORM_COMPACT=1 -ffunction-sections -fdata-sections \
-mregparm=3 -freg-struct-return -fno-pic -flto")

find_program(DOS_LINKER ld.lld REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
  "${DOS_LINKER} -T ${dos_dir}/com.ld --oformat=binary --gc-sections -Map=<TARGET>.map <OBJECTS> <LINK_LIBRARIES> -o <TARGET>")
