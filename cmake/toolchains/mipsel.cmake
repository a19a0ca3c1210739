# Debian mipsel: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mipsel.cmake (tools/cross mipsel does it all).
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(QUENLORA_TRIPLET mipsel-linux-gnu)
set(QUENLORA_EMULATOR qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
