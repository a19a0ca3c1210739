# Cross-compiling with Debian's cross toolchain for QUENLORA_TRIPLET (set by the architecture's
# own file, which includes this one). The target's libraries and headers are Debian's multiarch
# -dev packages of that architecture, installed beside the build machine's own; the cross
# compiler already searches their folders, so only pkg-config and CMake's searches are pointed
# there. Test programs run under qemu-user through CTest's emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUENLORA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUENLORA_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QUENLORA_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLORA_EMULATOR})

# Only the target's .pc files: the build machine's would link its own libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QUENLORA_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# GCC notes every call whose argument passing changed in GCC 7.1 on 32-bit ARM: of interest only
# when linking against objects built before it, which nothing here is.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
