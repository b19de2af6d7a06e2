# Cross build for Windows x86-64 with Debian's mingw-w64 (posix threads).
# tools/build-windows.sh passes the dependency prefixes of
# tools/setup-windows.sh in VELDRAKKEN_WINDOWS_PREFIXES.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

set(VELDRAKKEN_WINDOWS_PREFIXES "" CACHE STRING "Prefixes of the cross-built dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELDRAKKEN_WINDOWS_PREFIXES)
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${VELDRAKKEN_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the C and C++ run time and the thread library, so that
# only SDL3.dll has to sit beside them; a DLL carries the C run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Test programs run under Wine (CTest's test discovery too).
find_program(VELDRAKKEN_WINE NAMES wine wine64)
if(VELDRAKKEN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELDRAKKEN_WINE})
endif()
