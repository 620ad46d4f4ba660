# zk_deliverable(<target> <output name> <suffix> sources...)
# A shared library with the deliverable's own file name in the engines' folder.
# On Windows a ".so" deliverable becomes a ".dll".
function(zk_deliverable target outname suffix)
  if(WIN32 AND suffix STREQUAL ".so")
    set(suffix ".dll")
  endif()
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${outname}"
    SUFFIX "${suffix}"
    LIBRARY_OUTPUT_DIRECTORY "${ZK_OUTPUT_DIR}"
    RUNTIME_OUTPUT_DIRECTORY "${ZK_OUTPUT_DIR}")
  # The fuzz build's sanitizer runtime is resolved only by the fuzz program.
  if(NOT WIN32 AND NOT ZK_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# zk_test(<name> sources... LIBS libs...)
function(zk_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZK_FIXTURES_DEFAULT="${ZK_FIXTURES}"
    ZK_ENGINES_DIR_DEFAULT="${ZK_OUTPUT_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  # A registry store that cannot be had unless the test makes its own (tests/support/zk_registry.h).
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
                       "TZ=UTC;ZK_REGISTRY=${CMAKE_BINARY_DIR}/no-registry/registry.db")
endfunction()

# zk_fuzzer(<name> sources... LIBS libs...): a libFuzzer target, built only with ZK_FUZZ.
function(zk_fuzzer name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${F_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endfunction()

# zk_module_resources(<target> <type|id|language|file>...)
# Binary resources of a module: an .rc file for windres on Windows, a compiled-in table that
# the platform's FindResourceA reads elsewhere.
function(zk_module_resources target)
  set(files "")
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 3 file)
    list(APPEND files "${file}")
  endforeach()
  if(WIN32)
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
    set(text "")
    foreach(entry IN LISTS ARGN)
      string(REPLACE "|" ";" parts "${entry}")
      list(GET parts 0 type)
      list(GET parts 1 id)
      list(GET parts 2 language)
      list(GET parts 3 file)
      math(EXPR primary "${language} % 1024")
      math(EXPR sub "${language} / 1024")
      string(APPEND text "LANGUAGE ${primary}, ${sub}\n${id} ${type} \"${file}\"\n")
    endforeach()
    file(GENERATE OUTPUT "${rc}" CONTENT "${text}")
    target_sources(${target} PRIVATE "${rc}")
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${files}")
  else()
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
    # The entries travel to the script with "@" between them.
    string(REPLACE ";" "@" entries "${ARGN}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DENTRIES=${entries}"
              -P "${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake"
      DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/embed_resources.cmake"
      COMMENT "Resources of ${target}" VERBATIM)
    target_sources(${target} PRIVATE "${out}")
  endif()
endfunction()
