# ov_add_resources(<target> <script>...)
#
# Compiles the resource scripts (format: see rc/os2rc_compiler.h) into the target
# with os2rc, and links the window system. A mistake in a script fails the
# build with "script:line: error: ...". Images and headers that a script
# names are dependencies: changing one rebuilds the resources.
#
# The target may be an executable or a static library; with a library the
# resources reach every executable that links it. Use the keyword form of
# target_link_libraries on the target (PUBLIC/PRIVATE), as this does.
function(ov_add_resources target)
  set(scripts)
  foreach(s ${ARGN})
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND scripts ${abs})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND os2rc -o ${out} -d ${out}.d ${scripts}
    DEPENDS os2rc ${scripts}
    DEPFILE ${out}.d
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  set_source_files_properties(${out} PROPERTIES INCLUDE_DIRECTORIES ${OV_RESDATA_DIR})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${out})
    target_link_libraries(${target} PRIVATE os2_pm)
  else()
    # An object library whose object every consumer links whole, so the
    # registration of the resources is never dropped by the linker.
    add_library(${target}_resources OBJECT ${out})
    target_link_libraries(${target}_resources PRIVATE os2_pm)
    target_link_libraries(${target} PUBLIC os2_pm INTERFACE $<TARGET_OBJECTS:${target}_resources>)
    add_dependencies(${target} ${target}_resources)
  endif()
endfunction()
