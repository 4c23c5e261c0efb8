# Cross build for the module's own target: Linux on 64-bit little-endian MIPS
# (n64 ABI), with Debian's cross compiler and a sysroot of Debian's mips64el
# packages made by scripts/mips64el-sysroot.sh. Tests run under qemu-user.
#
# Code generation stays at Debian's default for the port (-march=mips64r2);
# only the scheduling is tuned for the Loongson 3A, so the binaries still run
# on any mips64r2 machine and on qemu's default CPU.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(CMAKE_LIBRARY_ARCHITECTURE mips64el-linux-gnuabi64)

set(CMAKE_C_COMPILER mips64el-linux-gnuabi64-gcc)
set(CMAKE_CXX_COMPILER mips64el-linux-gnuabi64-g++)
set(CMAKE_C_FLAGS_INIT "-mtune=loongson3a")
set(CMAKE_CXX_FLAGS_INIT "-mtune=loongson3a")

# try_compile projects read this file again without the cache, so the sysroot
# travels through the environment.
if(NOT MIPS_SYSROOT)
  if(DEFINED ENV{MIPS_SYSROOT})
    set(MIPS_SYSROOT "$ENV{MIPS_SYSROOT}")
  else()
    set(MIPS_SYSROOT /opt/mips64el-sysroot)
  endif()
endif()
if(NOT EXISTS "${MIPS_SYSROOT}/usr/include")
  message(FATAL_ERROR "no mips64el sysroot at ${MIPS_SYSROOT}: run scripts/install-deps.sh")
endif()
set(ENV{MIPS_SYSROOT} "${MIPS_SYSROOT}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIPS_SYSROOT)

set(CMAKE_SYSROOT "${MIPS_SYSROOT}")
# Libraries, headers and package files come from the sysroot; programs
# (pkg-config, nm, the tests' helpers) from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ENV{PKG_CONFIG_SYSROOT_DIR} "${MIPS_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${MIPS_SYSROOT}/usr/lib/mips64el-linux-gnuabi64/pkgconfig:${MIPS_SYSROOT}/usr/lib/pkgconfig:${MIPS_SYSROOT}/usr/share/pkgconfig")

# ctest (and the test discovery before each run) starts every test binary
# through qemu, which finds the target's loader and libraries in the sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/qemu-mips64el;-L;${MIPS_SYSROOT}")
