# Makes the Debian package of the build tree BUILD into the folder OUT and
# unpacks it into OUT/root, for the package tests. cpack first brings the
# build tree up to date (after a build there is nothing to do), installs it
# into a folder of its own and packs that; the build tree stays as it is.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()
file(GLOB packages ${OUT}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one: ${packages}\n${output}")
endif()
execute_process(COMMAND dpkg-deb -x ${packages} ${OUT}/root RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${packages} failed (${status}):\n${output}")
endif()
# What cpack installed to pack: the package holds it.
file(REMOVE_RECURSE ${OUT}/_CPack_Packages)
message(STATUS "${packages}, unpacked into ${OUT}/root")
