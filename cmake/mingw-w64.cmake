# Cross build of orvantis.exe for 64-bit Windows with the MinGW-w64 GCC of
# Debian (packages mingw-w64 and g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake --build build-win --target orvantis
#
# cmake/mingw-w64-i686.cmake is the same for 32-bit Windows (PE32, which
# runs on 32-bit and 64-bit Windows alike); it names its triple and reads
# this file.
#
# The program is linked statically (see CMakeLists.txt), so orvantis.exe
# needs no DLL beside it. Tests, fuzz targets and benchmark tools are off
# by default in a cross build: they run the program, and the whole-program
# tests run orvantis.exe under Wine from a Linux build (tools/wintest.sh).
set(CMAKE_SYSTEM_NAME Windows)
if(NOT ORVANTIS_MINGW_TRIPLE)
  set(ORVANTIS_MINGW_TRIPLE x86_64-w64-mingw32)
endif()
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${ORVANTIS_MINGW_TRIPLE})

set(CMAKE_CXX_COMPILER ${ORVANTIS_MINGW_TRIPLE}-g++)
set(CMAKE_C_COMPILER ${ORVANTIS_MINGW_TRIPLE}-gcc)
set(CMAKE_RC_COMPILER ${ORVANTIS_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTIS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
