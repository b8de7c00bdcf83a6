# Checks which shared libraries a program and its sound module need.
#
#   cmake -DPROGRAM=<file> [-DREQUIRE=<names>] [-DFORBID=<names>]
#         [-DMODULE=<file> [-DMODULE_REQUIRE=<names>] [-DMODULE_FORBID=<names>]]
#         -P check_needed.cmake
#
# The names are lists of library name stems (libSDL2_mixer). A required
# library must be among the file's own NEEDED entries (readelf -d); a
# forbidden one must appear nowhere among the libraries it loads, directly
# or through another library (ldd).

function(check file require forbid)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "no file ${file}")
  endif()
  execute_process(COMMAND readelf -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${file} failed")
  endif()
  execute_process(COMMAND ldd "${file}" OUTPUT_VARIABLE loaded RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ldd ${file} failed")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
  message(STATUS "${file} needs: ${needed}")
  foreach(name IN LISTS require)
    string(FIND "${needed}" "[${name}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${file} does not need ${name}")
    endif()
  endforeach()
  foreach(name IN LISTS forbid)
    string(FIND "${loaded}" "${name}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} loads ${name}:\n${loaded}")
    endif()
  endforeach()
endfunction()

check("${PROGRAM}" "${REQUIRE}" "${FORBID}")
if(DEFINED MODULE)
  check("${MODULE}" "${MODULE_REQUIRE}" "${MODULE_FORBID}")
endif()
