# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread
# model, which std::thread and std::mutex need). HALYN_MINGW_PREFIX names the
# folder the libraries were cross-built into (scripts/test-windows.sh sets it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HALYN_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HALYN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HALYN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HALYN_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${HALYN_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${HALYN_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT HALYN_MINGW_PREFIX AND DEFINED ENV{HALYN_MINGW_PREFIX})
  set(HALYN_MINGW_PREFIX $ENV{HALYN_MINGW_PREFIX})
endif()
# The toolchain file is read again for try_compile projects; pass the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALYN_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${HALYN_MINGW_TRIPLET} ${HALYN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the cross-built libraries, with what static linking
# needs of each.
if(HALYN_MINGW_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} ${HALYN_MINGW_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(PKG_CONFIG_ARGN --static)

# Every program is one file: no compiler run-time DLLs to carry beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
