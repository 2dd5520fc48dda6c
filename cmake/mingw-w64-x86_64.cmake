# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers, the variant with POSIX
# threads (std::thread and std::mutex need it). Programs built here run on this machine under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tess_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tess_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tess_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_tess_mingw}-windres)
set(CMAKE_AR ${_tess_mingw}-gcc-ar-posix)
set(CMAKE_RANLIB ${_tess_mingw}-gcc-ranlib-posix)

# Libraries built for Windows (TESS_WINDOWS_PREFIX: our cross-built dependencies; TESS_WINDOWS_QT:
# Qt) are searched besides the compiler's own folder; nothing is ever taken from the build
# machine's /usr, except Qt's code generators (moc, uic, rcc), which run here (QT_HOST_PATH).
set(CMAKE_FIND_ROOT_PATH /usr/${_tess_mingw} ${TESS_WINDOWS_PREFIX} ${TESS_WINDOWS_QT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESS_WINDOWS_PREFIX TESS_WINDOWS_QT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib from Debian's MinGW package links in, instead of needing zlib1.dll beside the program.
set(ZLIB_USE_STATIC_LIBS ON)
# pkg-config describes the cross-built libraries only.
if(TESS_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${TESS_WINDOWS_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Tests and tools built here run through wine (Debian keeps the 64-bit loader off the PATH).
find_program(TESS_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TESS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TESS_WINE})
endif()
