# Helpers that keep each folder's CMakeLists.txt to a few lines.
include(GoogleTest)

# tw_library(<target> [LIBS ...]): one static library from the *.cpp of the current folder.
function(tw_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC tw_build ${ARG_LIBS})
endfunction()

# How many times longer the tests wait before they call something a hang (tests/support/patience.h):
# the sanitizer build runs several times slower.
if(TW_SANITIZE)
  set(TW_TEST_PATIENCE 4 CACHE STRING "Factor on the tests' hang guards")
else()
  set(TW_TEST_PATIENCE 1 CACHE STRING "Factor on the tests' hang guards")
endif()

# Environment every test runs in: no display, and no dialog may block.
# The desktop folders and the registry store are the build tree's, so no test writes the user's own.
set(TW_TEST_ENV "QT_QPA_PLATFORM=offscreen" "TW_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
                "TW_BUILD_DIR=${CMAKE_BINARY_DIR}" "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-desktop/data"
                "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-desktop/config"
                "TUNEWRIGHT_REGISTRY=${CMAKE_BINARY_DIR}/test-desktop/registry"
                "TW_TEST_PATIENCE=${TW_TEST_PATIENCE}")

# tw_gtest(<name> LIBS ... [PROPERTIES ...]): one GoogleTest program from the *_test.cpp of the current
# folder; PROPERTIES are given to each of its tests.
function(tw_gtest name)
  cmake_parse_arguments(ARG "" "" "LIBS;PROPERTIES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE tw_build ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The environment goes in front of the program as `env VAR=value ...`: gtest_discover_tests takes its
  # PROPERTIES through cmake_parse_arguments, which splits a list-valued ENVIRONMENT so that only its
  # first variable would reach the tests (the patience factor and the private desktop folders among
  # those lost). The emulator property is the one road the discovery offers for a command prefix.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env ${TW_TEST_ENV})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES ${ARG_PROPERTIES})
endfunction()

# tw_qtest(LIBS ...): one Qt Test program per *_wtest.cpp of the current folder (widget tests).
function(tw_qtest)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_wtest.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(base ${src} NAME_WE)
    add_executable(${base} ${src})
    set_target_properties(${base} PROPERTIES AUTOMOC ON)
    target_include_directories(${base} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${base} PRIVATE tw_build ${ARG_LIBS} Qt6::Test Qt6::Widgets)
    add_test(NAME ${base} COMMAND ${base})
    set_tests_properties(${base} PROPERTIES ENVIRONMENT "${TW_TEST_ENV}")
  endforeach()
endfunction()

# tw_fuzz(LIBS ...): every fuzz_<name>.cpp of the current folder becomes a program with a replay
# main, run by CTest over its seed corpus in corpus/<name>/ (a crash file added there is a regression test).
function(tw_fuzz)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(base ${src} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" corpus ${base})
    add_executable(${base} ${src} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    target_include_directories(${base} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${base} PRIVATE tw_build ${ARG_LIBS})
    add_test(NAME ${base} COMMAND ${base} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${corpus})
    set_tests_properties(${base} PROPERTIES ENVIRONMENT "${TW_TEST_ENV}")
  endforeach()
endfunction()

# tw_desktop_qtest(<target>): a widget test whose own process runs on a private X server with a
# window manager (tests/tools/desktop_qtest.h).
function(tw_desktop_qtest target)
  if(TARGET ${target})
    find_package(X11 REQUIRED)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/tools)
    target_link_libraries(${target} PRIVATE X11::X11)
  endif()
endfunction()
