# Cross build for 32-bit Windows with mingw-w64 (posix thread model). Compiled only: the
# records with pointers get their 32-bit sizes here.
set(ZK_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw64.cmake)
