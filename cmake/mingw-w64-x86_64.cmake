# Cross toolchain: Debian 12 MinGW-w64 (posix thread model) -> native Windows x86-64.
# Used by scripts/windows-build.sh, for the project and for the libraries it builds first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tc x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   /usr/bin/${_tc}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${_tc}-g++-posix)
set(CMAKE_RC_COMPILER  /usr/bin/${_tc}-windres)
set(CMAKE_AR           /usr/bin/${_tc}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${_tc}-gcc-ranlib-posix CACHE FILEPATH "")

# The cross-built static libraries (RE2, libzip, curl, GoogleTest) live in a prefix outside the
# repository, passed as -DWINDEPS=<dir> or the environment variable WINDEPS.
if(NOT DEFINED WINDEPS)
  if(DEFINED ENV{WINDEPS})
    set(WINDEPS $ENV{WINDEPS})
  else()
    set(WINDEPS /opt/windeps)
  endif()
endif()
set(WINDEPS ${WINDEPS} CACHE PATH "prefix of the cross-built Windows static libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${_tc} ${WINDEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static zlib (libz.a, not the import library libz.dll.a). CMAKE_FIND_LIBRARY_SUFFIXES cannot do
# this here: the Windows-GNU platform file resets it after the toolchain file has run.
set(ZLIB_USE_STATIC_LIBS ON CACHE BOOL "")

# Fully static: the program needs no libstdc++, libgcc or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Target programs (gtest discovery, ctest) run under Wine. Debian has no wine64 on PATH: the
# binary is /usr/lib/wine/wine64. The env prefix keeps plain `ctest` quiet and makes Wine decode
# arguments and environment as UTF-8; WINEPREFIX comes from the caller.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LANG=C.UTF-8 LC_ALL=C.UTF-8
    /usr/lib/wine/wine64)
