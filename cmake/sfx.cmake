# Self-extractor heads: small 32-bit Windows programs built with mingw-w64 in every build of
# the project (the head containers carry them on Linux too), and the build machine's packer
# that makes them ready for a container.
find_program(ZK_I686_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
find_program(ZK_I686_CC NAMES i686-w64-mingw32-gcc-posix i686-w64-mingw32-gcc)
find_program(ZK_I686_WINDRES NAMES i686-w64-mingw32-windres)
find_program(ZK_HOST_CXX NAMES g++ c++ clang++ NO_CMAKE_FIND_ROOT_PATH)

set(ZK_HEAD_FLAGS -std=c++20 -Os -Wall -Wextra -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-ident -march=i686
    -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0501 -D_WIN32_IE=0x0500)

# zk_sfxpack(): the packer, once per build, at ${ZK_SFXPACK}.
function(zk_sfxpack)
  if(TARGET zk_sfxpack)
    return()
  endif()
  set(out "${CMAKE_BINARY_DIR}/tools/sfxpack")
  set(src
    "${PROJECT_SOURCE_DIR}/encryption/box/tools/sfxpack.cpp"
    "${PROJECT_SOURCE_DIR}/engines/lha/src/lha_codec.cpp"
    "${PROJECT_SOURCE_DIR}/engines/frame/src/checksum.cpp"
    "${PROJECT_SOURCE_DIR}/engines/frame/src/zk_crc32.cpp")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/tools"
    COMMAND "${ZK_HOST_CXX}" -std=c++20 -O2 -Wall -Wextra
            "-I${PROJECT_SOURCE_DIR}/encryption/box/include"
            "-I${PROJECT_SOURCE_DIR}/engines/frame/include"
            "-I${PROJECT_SOURCE_DIR}/engines/lha/src"
            "-I${PROJECT_SOURCE_DIR}/platform/include" ${src} -o "${out}"
    DEPENDS ${src} "${PROJECT_SOURCE_DIR}/engines/lha/src/lha_codec.h"
            "${PROJECT_SOURCE_DIR}/encryption/box/include/box/sfx_layout.h"
    COMMENT "Packer of the self-extractor heads" VERBATIM)
  add_custom_target(zk_sfxpack DEPENDS "${out}")
  set_property(GLOBAL PROPERTY ZK_SFXPACK "${out}")
endfunction()

# zk_sfx_head(<name> SOURCES <files> INCLUDES <dirs> [SIZE <bytes>] [DEPENDS <files>])
# Builds <name>.exe (padded, the size written behind its tag) and <name>.pak (the container's
# resource form) in the current binary folder.
function(zk_sfx_head name)
  cmake_parse_arguments(H "" "SIZE" "SOURCES;INCLUDES;DEPENDS" ${ARGN})
  if(NOT ZK_I686_CXX OR NOT ZK_I686_CC OR NOT ZK_I686_WINDRES OR NOT ZK_HOST_CXX)
    message(FATAL_ERROR "the self-extractor heads need mingw-w64 for i686 and a host C++ compiler (scripts/setup.sh)")
  endif()
  zk_sfxpack()
  get_property(pack GLOBAL PROPERTY ZK_SFXPACK)
  set(head "${PROJECT_SOURCE_DIR}/platform/sfxhead")
  set(sources ${H_SOURCES} "${head}/head_main.cpp" "${head}/head_memory.cpp"
      "${PROJECT_SOURCE_DIR}/engines/frame/src/checksum.cpp"
      "${PROJECT_SOURCE_DIR}/engines/frame/src/zk_crc32.cpp")
  set(includes ${H_INCLUDES} "${head}" "${PROJECT_SOURCE_DIR}/encryption/box/include"
      "${PROJECT_SOURCE_DIR}/engines/frame/include" "${PROJECT_SOURCE_DIR}/platform/include")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}.objects")
  set(raw "${work}/${name}.raw.exe")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${name}.exe")
  set(pak "${CMAKE_CURRENT_BINARY_DIR}/${name}.pak")
  set(deps ${sources} "${head}/head.rc" "${head}/head_ids.h" "${head}/head_runtime.h"
      "${PROJECT_SOURCE_DIR}/encryption/box/include/box/sfx_layout.h"
      "${PROJECT_SOURCE_DIR}/engines/frame/include/frame/sfx_trailer.h"
      "${PROJECT_SOURCE_DIR}/cmake/build_win32_program.cmake" ${H_DEPENDS})
  foreach(dir IN LISTS H_INCLUDES)
    file(GLOB headers "${dir}/*.h")
    list(APPEND deps ${headers})
  endforeach()
  # Lists travel to the script with "|" between their items.
  string(REPLACE ";" "|" s "${sources}")
  string(REPLACE ";" "|" i "${includes}")
  string(REPLACE ";" "|" f "${ZK_HEAD_FLAGS};-DZK_CRC_SMALL")
  add_custom_command(OUTPUT "${out}" "${pak}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${raw}" "-DWORK=${work}" "-DCXX=${ZK_I686_CXX}"
            "-DCC=${ZK_I686_CC}" "-DWINDRES=${ZK_I686_WINDRES}" "-DSOURCES=${s}" "-DINCLUDES=${i}"
            "-DRC=${head}/head.rc" "-DENTRY=_HeadEntry@0" "-DFLAGS=${f}" "-DLINKFLAGS=-mwindows|-Wl,--no-insert-timestamp"
            "-DLIBS=gcc|msvcrt|kernel32|user32|comctl32|shell32|ole32"
            -P "${PROJECT_SOURCE_DIR}/cmake/build_win32_program.cmake"
    COMMAND "${pack}" "${raw}" "${out}" "${pak}" ${H_SIZE}
    DEPENDS ${deps} zk_sfxpack "${pack}"
    COMMENT "Self-extractor head ${name}" VERBATIM)
  add_custom_target(${name} DEPENDS "${out}" "${pak}")
endfunction()
