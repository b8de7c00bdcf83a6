# The two builds of the notifier's playback, and the two programs.
#
# ovnotify_playback_mm plays sound files through the play-file service;
# ovnotify_playback_beep beeps instead and links no SDL2_mixer at all.
add_library(ovnotify_playback_mm STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Playback.cpp)
target_compile_definitions(ovnotify_playback_mm PRIVATE OVNOTIFY_MULTIMEDIA)
target_include_directories(ovnotify_playback_mm PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ovnotify_playback_mm PUBLIC os2_headers os2_mci os2_beep)

add_library(ovnotify_playback_beep STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Playback.cpp)
target_include_directories(ovnotify_playback_beep PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ovnotify_playback_beep PUBLIC os2_headers os2_beep)

# Which libraries each build needs: the multimedia build SDL2_mixer, the
# beep-only build not even indirectly. Until the program exists, the same
# check runs on the playback test programs, which link the same libraries.
set(OVNOTIFY_CHECK_NEEDED ${PROJECT_SOURCE_DIR}/platform/sound/tests/check_needed.cmake)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/OVNotify.cpp)
  add_executable(OVNotify ${CMAKE_CURRENT_SOURCE_DIR}/OVNotify.cpp)
  target_link_libraries(OVNotify PRIVATE ovnotify_core ovnotify_playback_mm)
  set_target_properties(OVNotify PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${OV_BIN_DIR})

  add_executable(OVNotify_beep ${CMAKE_CURRENT_SOURCE_DIR}/OVNotify.cpp)
  target_link_libraries(OVNotify_beep PRIVATE ovnotify_core ovnotify_playback_beep)
  set_target_properties(OVNotify_beep PROPERTIES OUTPUT_NAME OVNotify RUNTIME_OUTPUT_DIRECTORY ${OV_BIN_DIR}/beep-only)

  set(OVNOTIFY_MM_PROGRAM OVNotify)
  set(OVNOTIFY_BEEP_PROGRAM OVNotify_beep)
else()
  set(OVNOTIFY_MM_PROGRAM playback_mm_tests)
  set(OVNOTIFY_BEEP_PROGRAM playback_beep_tests)
endif()
add_test(NAME ovnotify_multimedia_build_needs_sdl2_mixer
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${OVNOTIFY_MM_PROGRAM}> -DREQUIRE=libSDL2_mixer
                 -P ${OVNOTIFY_CHECK_NEEDED})
add_test(NAME ovnotify_beep_only_build_links_no_sdl2_mixer
         COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${OVNOTIFY_BEEP_PROGRAM}> -DREQUIRE=libSDL2-2.0
                 -DFORBID=libSDL2_mixer -P ${OVNOTIFY_CHECK_NEEDED})
