# Cross build of ORVANTIS.EXE for DOS with a DJGPP GCC (C++20; tested with
# GCC 12.2 for i586-pc-msdosdjgpp, which calls Debian's binutils-djgpp):
#
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/djgpp.cmake
#   cmake --build build-dos --target orvantis
#
# The compiler is i586-pc-msdosdjgpp-g++ on PATH, or under DJGPP_PREFIX
# (-DDJGPP_PREFIX=/opt/djgpp, or the environment variable of that name):
# $DJGPP_PREFIX/bin/i586-pc-msdosdjgpp-g++; CMake looks it up as it does
# any compiler. The triplet is set here alone: tools/toolchains.sh reads
# it from this file. The result is ORVANTIS.EXE, a go32 stub and a COFF
# image; on DOS it needs CWSDPMI.EXE beside it or on PATH.
# Tests, fuzz targets and benchmark tools are off: the whole-program tests
# run ORVANTIS.EXE under DOSBox from a Linux build (tools/dostest.sh).
# The code is for the 386, scheduled for the Pentium (CMakeLists.txt, under
# ORVANTIS_DOS, so that it holds in every build directory).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(ORVANTIS_DOS ON)

set(ORVANTIS_DJGPP_TRIPLE i586-pc-msdosdjgpp)
if(NOT DJGPP_PREFIX AND DEFINED ENV{DJGPP_PREFIX})
  set(DJGPP_PREFIX $ENV{DJGPP_PREFIX})
endif()
# try_compile() projects read this file again: they get the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DJGPP_PREFIX)

if(DJGPP_PREFIX)
  set(CMAKE_CXX_COMPILER ${DJGPP_PREFIX}/bin/${ORVANTIS_DJGPP_TRIPLE}-g++)
else()
  set(CMAKE_CXX_COMPILER ${ORVANTIS_DJGPP_TRIPLE}-g++)
endif()

# DOS programs are NAME.EXE; GCC's link step (stubify) makes the .EXE.
set(CMAKE_EXECUTABLE_SUFFIX .EXE)
set(CMAKE_EXECUTABLE_SUFFIX_CXX .EXE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
