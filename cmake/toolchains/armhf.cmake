# Debian armhf: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake (tools/cross armhf does it all).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUENLORA_TRIPLET arm-linux-gnueabihf)
set(QUENLORA_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
