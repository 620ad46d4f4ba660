# cmake -DOUT=<file.exe> -DWORK=<folder> -DCXX=... -DCC=... -DWINDRES=... -DSOURCES=<a|b>
#       -DINCLUDES=<dirs> -DRC=<file.rc> -DENTRY=<symbol> -DLIBS=<names> -DFLAGS=<flags>
#       [-DLINKFLAGS=<flags>] -P build_win32_program.cmake
# Builds one small 32-bit Windows program the same way in every build of the project: the
# self-extractor heads and the launcher, whose sizes and bytes must not depend on the build
# type or on the host system. Lists come with "|" between their items.
foreach(var SOURCES INCLUDES LIBS FLAGS LINKFLAGS)
  string(REPLACE "|" ";" ${var} "${${var}}")
endforeach()
file(MAKE_DIRECTORY "${WORK}")
set(objects "")
set(includes "")
foreach(dir IN LISTS INCLUDES)
  list(APPEND includes "-I${dir}")
endforeach()
foreach(src IN LISTS SOURCES)
  get_filename_component(name "${src}" NAME_WE)
  get_filename_component(parent "${src}" DIRECTORY)
  get_filename_component(parent "${parent}" NAME)
  set(obj "${WORK}/${parent}_${name}.o")
  execute_process(COMMAND "${CXX}" ${FLAGS} ${includes} -c "${src}" -o "${obj}"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compiling ${src} failed")
  endif()
  list(APPEND objects "${obj}")
endforeach()
if(RC)
  set(res "${WORK}/resources.o")
  execute_process(COMMAND "${WINDRES}" ${includes} -O coff -i "${RC}" -o "${res}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compiling ${RC} failed")
  endif()
  list(APPEND objects "${res}")
endif()
set(libs "")
foreach(lib IN LISTS LIBS)
  list(APPEND libs "-l${lib}")
endforeach()
execute_process(COMMAND "${CC}" -nostartfiles "-Wl,-e,${ENTRY}" -Wl,--gc-sections -s -static
                        ${LINKFLAGS} -o "${OUT}" ${objects} ${libs}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "linking ${OUT} failed")
endif()
