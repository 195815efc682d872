# Cross build of orvantis.exe for 32-bit Windows (PE32: it runs on 32-bit
# and 64-bit Windows alike) with the MinGW-w64 GCC of Debian (packages
# mingw-w64 and g++-mingw-w64-i686):
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build-win32 --target orvantis
#
# All else is the 64-bit build's (cmake/mingw-w64.cmake).
set(ORVANTIS_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
