# Cross build for 64-bit Windows with mingw-w64 (posix thread model); tests run under Wine.
# toolchain-mingw32.cmake sets ZK_MINGW_TRIPLE to i686-w64-mingw32 and includes this file.
if(NOT ZK_MINGW_TRIPLE)
  set(ZK_MINGW_TRIPLE x86_64-w64-mingw32)
endif()

set(CMAKE_SYSTEM_NAME Windows)
if(ZK_MINGW_TRIPLE MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

set(CMAKE_C_COMPILER ${ZK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZK_MINGW_TRIPLE}-windres)

# Libraries and packages come from the target's tree (and from folders added to it, such as
# the GoogleTest built for the target); programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZK_MINGW_TRIPLE})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime (libgcc, libstdc++, winpthread) is linked in, so programs and modules need no
# DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# zlib: the static library only (the package ships no DLL).
if(EXISTS /usr/${ZK_MINGW_TRIPLE}/lib/libz.a)
  set(ZLIB_INCLUDE_DIR /usr/${ZK_MINGW_TRIPLE}/include CACHE PATH "")
  set(ZLIB_LIBRARY /usr/${ZK_MINGW_TRIPLE}/lib/libz.a CACHE FILEPATH "")
endif()

# GoogleTest for the target, as scripts/windows/build-and-test.sh builds it into the build
# folder.
if(NOT GTest_DIR AND EXISTS "${CMAKE_BINARY_DIR}/_gtest/lib/cmake/GTest/GTestConfig.cmake")
  set(GTest_DIR "${CMAKE_BINARY_DIR}/_gtest/lib/cmake/GTest" CACHE PATH "")
endif()

# Test programs run under Wine in the build folder's own prefix (scripts/windows/wine-prefix.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh;${CMAKE_BINARY_DIR}")
