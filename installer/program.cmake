# Install as a desktop program: the entry point over install_core and the
# installer's resources; the distribution folder dist/ that a user installs
# from; the tests of its windows and of a whole installation.
add_executable(Install ${CMAKE_CURRENT_SOURCE_DIR}/Install.cpp)
target_link_libraries(Install PRIVATE install_core install_resources)
ov_program(Install)

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/dist/dist.cmake)
  include(${CMAKE_CURRENT_SOURCE_DIR}/dist/dist.cmake)
endif()

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/CMakeLists.txt)
  add_subdirectory(tests/windows)
endif()
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/CMakeLists.txt)
  add_subdirectory(tests/e2e)
endif()
