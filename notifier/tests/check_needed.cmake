# Checks which shared libraries a program needs.
#
#   cmake -DPROGRAM=<file> -DREQUIRE=<names> -DFORBID=<names> -P check_needed.cmake
#
# REQUIRE and FORBID are lists of library name stems (libSDL2_mixer). A
# required library must be among the program's own NEEDED entries
# (readelf -d); a forbidden one must appear nowhere among the libraries it
# loads, directly or through another library (ldd).
if(NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "no program ${PROGRAM}")
endif()
execute_process(COMMAND readelf -d "${PROGRAM}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE loaded RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
message(STATUS "${PROGRAM} needs: ${needed}")

foreach(name IN LISTS REQUIRE)
  string(FIND "${needed}" "[${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} does not need ${name}")
  endif()
endforeach()
foreach(name IN LISTS FORBID)
  string(FIND "${loaded}" "${name}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} loads ${name}:\n${loaded}")
  endif()
endforeach()
