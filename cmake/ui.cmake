# Helpers for the Windows programs and libraries with windows (framework, class library,
# stand-in host and their tests).
#
# On 32-bit Windows the C++ exceptions that cross module boundaries (the framework's
# exceptions, thrown in zkfw.dll and caught in the library or the host) need one unwinder for
# the whole process: these modules use the compiler's shared libgcc, which is copied beside
# them. The 64-bit build unwinds through the system and stays fully static.
# Included in each folder of such modules: the link flags below hold for the folder.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The toolchain's "-static" would take the static libgcc.
  foreach(kind SHARED EXE MODULE)
    string(REPLACE "-static" "" CMAKE_${kind}_LINKER_FLAGS "${CMAKE_${kind}_LINKER_FLAGS}")
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
                  OUTPUT_VARIABLE ZK_UI_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(ZK_UI_WINPTHREAD "/usr/${ZK_MINGW_TRIPLE}/lib/libwinpthread-1.dll")
  set(ZK_UI_RUNTIME_DLLS "${ZK_UI_LIBGCC}" "${ZK_UI_WINPTHREAD}")
  foreach(dll IN LISTS ZK_UI_RUNTIME_DLLS)
    if(NOT EXISTS "${dll}")
      message(FATAL_ERROR "runtime library ${dll} missing (mingw-w64 packages)")
    endif()
    file(COPY "${dll}" DESTINATION "${ZK_OUTPUT_DIR}")
  endforeach()
endif()

# The link options of a module with windows.
function(zk_ui_link target)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -static-libstdc++ -shared-libgcc)
  endif()
endfunction()

# zk_ui_library(<target> <output name> sources...): a DLL in the output folder.
function(zk_ui_library target outname)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${outname}"
    RUNTIME_OUTPUT_DIRECTORY "${ZK_OUTPUT_DIR}" ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  zk_ui_link(${target})
endfunction()

# zk_ui_program(<target> <output name> sources...): a program in the output folder.
function(zk_ui_program target outname)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${outname}"
    RUNTIME_OUTPUT_DIRECTORY "${ZK_OUTPUT_DIR}")
  zk_ui_link(${target})
endfunction()

# zk_ui_test(<name> sources... LIBS libs...): a GoogleTest program with windows, run under Wine.
# A resource script of the test that includes the library's Kvx30.rc is built again when a
# script of the library's parts changes (the resource compiler reports no included files).
function(zk_ui_test name)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  zk_test(${name} ${T_UNPARSED_ARGUMENTS} LIBS ${T_LIBS})
  zk_ui_link(${name})
  foreach(source IN LISTS T_UNPARSED_ARGUMENTS)
    if(source MATCHES "\\.rc$" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
      file(READ "${CMAKE_CURRENT_SOURCE_DIR}/${source}" text)
      if(text MATCHES "#include \"Kvx30.rc\"")
        get_property(parts GLOBAL PROPERTY KVX30_PART_RC)
        get_property(partsEn GLOBAL PROPERTY KVX30_PART_RC_EN)
        file(GLOB library "${PROJECT_SOURCE_DIR}/Libraries/foundation/res/*.rc")
        set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${library} ${parts} ${partsEn})
      endif()
    endif()
  endforeach()
endfunction()

# zk_widl(<out variable> <idl file>): compiles the interfaces with widl into a header
# (<name>.h), the interface ids (<name>_i.c) and a type library (<name>.tlb) in the current
# binary folder; the variable gets the generated header and ids source. The system's IDL files
# and stdole2.tlb come from the Wine packages.
find_program(ZK_WIDL ${ZK_MINGW_TRIPLE}-widl)
set(ZK_WIDL_INCLUDE /usr/include/wine/wine/windows)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZK_WIDL_ARCH -m32)
  set(ZK_WIDL_LIB /usr/lib/i386-linux-gnu/wine/i386-windows)
else()
  set(ZK_WIDL_ARCH -m64)
  set(ZK_WIDL_LIB /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
endif()
function(zk_widl outvar idl)
  if(NOT ZK_WIDL OR NOT EXISTS "${ZK_WIDL_INCLUDE}/oaidl.idl")
    message(FATAL_ERROR "widl or the system IDL files missing (packages mingw-w64-tools, libwine-dev)")
  endif()
  get_filename_component(name "${idl}" NAME_WE)
  get_filename_component(source "${idl}" ABSOLUTE)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  add_custom_command(
    OUTPUT "${base}.h" "${base}_i.c" "${base}.tlb"
    COMMAND ${ZK_WIDL} ${ZK_WIDL_ARCH} -I${ZK_WIDL_INCLUDE} -L${ZK_WIDL_LIB} -h -u -t
            -o "${base}" "${source}"
    DEPENDS "${source}"
    COMMENT "widl ${name}.idl"
    VERBATIM)
  set(${outvar} "${base}.h" "${base}_i.c" PARENT_SCOPE)
endfunction()

# zk_resource_dll(<target> <file name> <rc> [defines...]): a library of resources alone, a
# ".loc" satellite (loaded as data: none of its code runs), in the satellites' folder; the
# including folder's include/ and res/ are searched for what the script includes.
function(zk_resource_dll target filename rc)
  add_library(${target} SHARED ${rc})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${filename}" SUFFIX ""
    LINKER_LANGUAGE C RUNTIME_OUTPUT_DIRECTORY "${ZK_OUTPUT_DIR}/satellites"
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include
                             ${CMAKE_CURRENT_SOURCE_DIR}/res)
  if(ARGN)
    target_compile_definitions(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# zk_packed_resource(<packed file> <bitmap>): the bitmap packed by the system's compress tool
# (mscompress, an "SZDD" stream) for a resource of the type RT_COMPFILE; the packed file's
# name is the copy's name with the tool's "_" at the end.
function(zk_packed_resource packed source)
  find_program(ZK_MSCOMPRESS mscompress REQUIRED)
  string(REGEX REPLACE "_$" "" copy "${packed}")
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${ZK_MSCOMPRESS} ${copy}
    DEPENDS ${source}
    VERBATIM)
endfunction()
