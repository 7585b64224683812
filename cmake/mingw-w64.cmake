# Cross-builds for Windows on x86-64 with Debian's MinGW-w64 toolchain (posix threads, for std::thread).
# LOAM_MINGW_PREFIX names the tree of libraries scripts/build-windows builds from their Debian sources.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(LOAM_MINGW_PREFIX /var/cache/voxelmoor-loam/mingw-w64/prefix CACHE PATH "The Windows libraries' tree")
# The compiler checks read this file again, in the same process: without the tree named with -D they
# would point pkg-config at the default one.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOAM_MINGW_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${LOAM_MINGW_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${LOAM_MINGW_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(OPENSSL_USE_STATIC_LIBS ON)
set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_ROOT_DIR ${LOAM_MINGW_PREFIX})

# One self-contained program: the compiler's runtime and the threads library are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and the program's own checks run under Wine, with the address space laid out the same every
# time: Debian's Wine has no preloader to reserve the fixed address of Windows' shared user data, and
# about one start in 2,000 a randomly placed heap already covers it and Wine gives up at once.
find_program(LOAM_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LOAM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR setarch -R ${LOAM_WINE})
endif()
