# Cross-compiling with Debian's cross toolchain for QUENLORA_TRIPLET (set by the architecture's
# own file, which includes this one). The target's libraries and headers are Debian's -dev
# packages of that architecture: installed beside the build machine's own (multiarch), where the
# cross compiler already searches, or unpacked into a sysroot of their own (QUENLORA_SYSROOT;
# tools/cross-sysroot). Test programs run under qemu-user through CTest's emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QUENLORA_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUENLORA_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${QUENLORA_TRIPLET})

set(QUENLORA_SYSROOT "" CACHE PATH "The target's libraries unpacked here instead of multiarch")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUENLORA_SYSROOT)
if(QUENLORA_SYSROOT)
  set(CMAKE_SYSROOT ${QUENLORA_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${QUENLORA_SYSROOT})
  set(ENV{PKG_CONFIG_LIBDIR}
      ${QUENLORA_SYSROOT}/usr/lib/${QUENLORA_TRIPLET}/pkgconfig:${QUENLORA_SYSROOT}/usr/share/pkgconfig)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLORA_EMULATOR} -L ${QUENLORA_SYSROOT})
else()
  # Only the target's .pc files: the build machine's would link its own libraries.
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QUENLORA_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENLORA_EMULATOR})
endif()
set(ENV{PKG_CONFIG_PATH} "")

# GCC notes every call whose argument passing changed in GCC 7.1 on 32-bit ARM: of interest only
# when linking against objects built before it, which nothing here is.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
