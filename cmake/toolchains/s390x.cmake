# Debian s390x: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x.cmake (tools/cross s390x does it all).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QUENLORA_TRIPLET s390x-linux-gnu)
set(QUENLORA_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
