# The Windows build's tests, run under wine by `make test-windows`: the unit tests of the
# shared rooms and of the Windows rooms in one grixzarn_tests.exe, with GoogleTest built from
# Debian's sources by the cross compiler (libgtest-dev itself is for the build machine).
set(GRIXZARN_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${GRIXZARN_GTEST_SOURCES}/googletest/CMakeLists.txt)
  message(NOTICE "note: the Windows tests need GoogleTest's sources "
                 "(apt-get install googletest); they are not built")
  return()
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GRIXZARN_GTEST_SOURCES}/googletest ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)
# GoogleTest is built with its own flags, not this project's warnings.
set_target_properties(gtest PROPERTIES COMPILE_OPTIONS "")

add_subdirectory(support)

# The tests of the shared rooms that need no POSIX system, and every test of a Windows room.
# Those below drive real files, terminals, processes or POSIX tools (tic, iconv, tmux), or
# share a helper that does, and run on POSIX only.
file(GLOB_RECURSE GRIXZARN_TEST_SOURCES CONFIGURE_DEPENDS *.cpp)
list(FILTER GRIXZARN_TEST_SOURCES EXCLUDE REGEX "/tests/(support|tools|e2e)/|/posix/")
set(GRIXZARN_POSIX_ONLY_TESTS
    console/code_page_437_test.cpp
    console/files/descriptor_hygiene_test.cpp
    console/files/file_services_test.cpp
    console/files/file_text_test.cpp
    console/files/file_test_directory.cpp
    console/files/output_replacement_test.cpp
    console/keys/key_decoder_test.cpp
    console/keys/terminfo_test.cpp
    console/keys/terminfo_tools.cpp
    console/presenter/presenter_tmux_test.cpp
    console/terminal/terminal_profile_test.cpp
    app/program_flow_test.cpp
    launch/launch_file_writer_test.cpp
    settings/settings_store_test.cpp)
foreach(posix_test ${GRIXZARN_POSIX_ONLY_TESTS})
  list(REMOVE_ITEM GRIXZARN_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${posix_test})
endforeach()
add_executable(grixzarn_tests ${GRIXZARN_TEST_SOURCES} support/skip_recording_main.cpp)
target_include_directories(grixzarn_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(grixzarn_tests PRIVATE grixzarn_core grixzarn_test_support gtest)

# One wine process runs them all: a wine start costs more than most tests.
add_test(NAME windows.unit_tests COMMAND grixzarn_tests)

# Sessions of grixzarn.exe under wine: piped ones against the program built for this machine
# (GRIXZARN_HOST_PROGRAM, which make test-windows builds first), and one in tmux.
set(GRIXZARN_HOST_PROGRAM "" CACHE FILEPATH "The program built for this machine")
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  file(GLOB GRIXZARN_WINE_TESTS CONFIGURE_DEPENDS e2e/windows/test_*.py)
  foreach(test_file ${GRIXZARN_WINE_TESTS})
    get_filename_component(test_name ${test_file} NAME_WE)
    add_test(NAME windows.${test_name}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/run_e2e.py ${test_name}
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows)
    set_tests_properties(windows.${test_name} PROPERTIES
      ENVIRONMENT "GRIXZARN_EXE=$<TARGET_FILE:grixzarn>;GRIXZARN_BIN=${GRIXZARN_HOST_PROGRAM}"
      SKIP_RETURN_CODE 77
      TIMEOUT 300)
  endforeach()
endif()
