# Only while platform/CMakeLists.txt has no Windows branch: adds the Windows layer right after
# project(), with what its tests need from the top level (the build then runs without
# "platform" in ZK_COMPONENTS).
set(ZK_OUTPUT_DIR "${CMAKE_BINARY_DIR}/engines")
file(MAKE_DIRECTORY "${ZK_OUTPUT_DIR}")
include("${CMAKE_SOURCE_DIR}/cmake/zk.cmake")
if(NOT DEFINED ZK_TESTS OR ZK_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  set(ZK_TESTS ON)
endif()
add_subdirectory("${CMAKE_SOURCE_DIR}/platform/win32" "${CMAKE_BINARY_DIR}/platform")
