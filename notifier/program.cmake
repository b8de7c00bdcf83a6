# OVNotify as a desktop program: both builds take the notifier's resources
# (dialogs, strings, bitmaps, icon), and the tests and benchmarks of the
# whole program.
if(TARGET OVNotify)
  target_link_libraries(OVNotify PRIVATE ovnotify_resources)
  target_link_libraries(OVNotify_beep PRIVATE ovnotify_resources)
endif()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/program/CMakeLists.txt)
  add_subdirectory(tests/program)
endif()
if(OV_BUILD_BENCHMARKS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/startup/CMakeLists.txt)
  add_subdirectory(bench/startup)
endif()
