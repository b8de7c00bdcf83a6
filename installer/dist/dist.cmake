# The distribution folder ${CMAKE_BINARY_DIR}/dist: what a user installs the
# suite from, and nothing else. Install reads Install.dat from its current
# folder and copies the files it lists from there, so the folder holds the
# installer, the data file and every file the data file lists, under the
# names it lists (host programs have no ".exe"; the platform layer finds
# "X.exe" as the program "X"). Every file is copied again when its source
# changes; anything else found in the folder is removed.
set(OV_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(OV_DIST_OUTPUTS)
set(OV_DIST_NAMES)

# ov_dist_file(<name in dist> <source file> [<dependency>...])
function(ov_dist_file name source)
  set(target ${OV_DIST_DIR}/${name})
  get_filename_component(folder ${target} DIRECTORY)
  add_custom_command(
    OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${target}
    DEPENDS ${ARGN}
    COMMENT "Copying dist/${name}"
    VERBATIM)
  set(OV_DIST_OUTPUTS ${OV_DIST_OUTPUTS} ${target} PARENT_SCOPE)
  set(OV_DIST_NAMES ${OV_DIST_NAMES} ${name} PARENT_SCOPE)
endfunction()

# Programs: the installer, the notifier (multimedia build) with the sound
# module it loads at its first sound (beside it, where it looks first), the
# command processor that runs the removal script, and the tools, ovdb with
# the network module that it loads to sync with a CardDAV server.
ov_dist_file(Install $<TARGET_FILE:Install> Install)
ov_dist_file(OVNotify $<TARGET_FILE:OVNotify> OVNotify)
ov_dist_file(os2sound_mm.so $<TARGET_FILE:os2sound_mm> os2sound_mm)
foreach(tool os2cmd os2prf ovdb)
  ov_dist_file(${tool} $<TARGET_FILE:${tool}> ${tool})
endforeach()
ov_dist_file(ovdb_carddav.so $<TARGET_FILE:ovdb_carddav> ovdb_carddav)

# The sample database, built by tools/ovdb.
ov_dist_file(sample.ov ${CMAKE_BINARY_DIR}/sample/sample.ov ovdb_sample ${CMAKE_BINARY_DIR}/sample/sample.ov)

# Data file, readme, guide, the desktop folder's icons and the programs'
# icons (beside each program, under its name, where its desktop object
# finds it).
foreach(file Install.dat Readme.txt OVFolder.ico OVFolder_A.ico Install.png OVNotify.png doc/Orvendel.html)
  ov_dist_file(${file} ${CMAKE_CURRENT_LIST_DIR}/${file} ${CMAKE_CURRENT_LIST_DIR}/${file})
endforeach()

set(OV_DIST_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/dist-manifest.txt)
string(REPLACE ";" "\n" manifest "${OV_DIST_NAMES}")
file(CONFIGURE OUTPUT ${OV_DIST_MANIFEST} CONTENT "${manifest}\n")
add_custom_target(install_dist ALL
  COMMAND ${CMAKE_COMMAND} -DDIST=${OV_DIST_DIR} -DMANIFEST=${OV_DIST_MANIFEST}
          -P ${CMAKE_CURRENT_LIST_DIR}/prune-dist.cmake
  DEPENDS ${OV_DIST_OUTPUTS}
  COMMENT "Distribution folder dist/"
  VERBATIM)

# dist/ holds exactly the files that Install.dat lists, and the programs its
# desktop objects start.
add_test(NAME install_dist_matches_install_dat
         COMMAND ${CMAKE_COMMAND} -DDIST=${OV_DIST_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check-dist.cmake)
