# Cross build for s390x Linux, big-endian, tests under qemu-s390x.
set(CROSS_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
