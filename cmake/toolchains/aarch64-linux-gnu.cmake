# Cross build for aarch64 Linux, tests under qemu-aarch64.
set(CROSS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
