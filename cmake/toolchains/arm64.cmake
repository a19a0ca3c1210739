# Debian arm64: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm64.cmake (tools/cross arm64 does it all).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUENLORA_TRIPLET aarch64-linux-gnu)
set(QUENLORA_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
