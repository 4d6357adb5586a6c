# Cross-builds the Windows program (fbrenew.exe) with Debian's mingw-w64
# compiler (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FBRENEW_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX-threads variant: its C++ library has std::mutex, which
# GoogleTest needs. Everything is linked statically, threads library included.
set(CMAKE_C_COMPILER ${FBRENEW_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FBRENEW_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FBRENEW_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FBRENEW_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
