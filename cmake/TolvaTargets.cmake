# Helpers that define the layer libraries, test programs and benchmarks.
# Sources are globbed per folder so that adding a unit needs no edit here.

# The heavy headers most units include, compiled once per target.
set(TOLVA_PCH_HEADERS
  <string> <string_view> <vector> <map> <unordered_map> <memory> <mutex> <functional>
  <optional> <variant> <chrono> <cstdint> <algorithm>
  <boost/json.hpp>)

# The Qt headers nearly every window unit includes: parsing them dominates a
# small unit's compile time (the window layers' and their tests' header).
set(TOLVA_QT_WIDGETS_PCH
  <QString> <QApplication> <QWidget> <QLabel> <QPointer> <QPainter> <QVBoxLayout>
  <QHBoxLayout> <QToolButton> <QMenu> <QLineEdit> <QTimer> <QHeaderView> <QPushButton>
  <QComboBox> <QCheckBox> <QTreeView> <QMouseEvent> <QKeyEvent> <QDialog> <QStyle>)

# tolva_layer(<name> [DEPS targets...] [PCH_EXTRA headers...] [EXCLUDE regex])
# Builds src/<name>/*.cpp into the static library tolva_<name>.
function(tolva_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DEPS;PCH_EXTRA" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(L_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(srcs)
    add_library(tolva_${name} STATIC ${srcs})
    target_include_directories(tolva_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tolva_${name} PUBLIC ${L_DEPS})
    list(LENGTH srcs n)
    if(n GREATER 2)
      target_precompile_headers(tolva_${name} PRIVATE ${TOLVA_PCH_HEADERS} ${L_PCH_EXTRA})
    endif()
  else()
    add_library(tolva_${name} INTERFACE)
    target_include_directories(tolva_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tolva_${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# Test programs carry no debug information and are not optimised: a failed
# check names its file and line itself, line tables cost about a quarter of a
# sanitized unit's compile time, and -O1 doubles it while the time a test runs
# is spent in the program's own units. Those and the stand-in's keep their
# line tables and -O1, so a sanitizer report inside them still points at the
# line and the suite runs as fast as before.
set(TOLVA_TEST_COMPILE_OPTIONS $<$<CONFIG:Debug>:-g0> $<$<CONFIG:Debug>:-O0>)
# The test programs' own units go without the undefined-behaviour checks
# (a third of their compile time under the sanitizers, mostly the dynamic
# type checks of every Qt call); the units under test keep them, and the
# address checks stay everywhere.
if(TOLVA_SANITIZE)
  list(APPEND TOLVA_TEST_COMPILE_OPTIONS -fno-sanitize=undefined)
endif()
# Test fixtures live in anonymous namespaces; in a unity batch every unit is an
# included file, and GCC then warns about each test built on such a fixture.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TOLVA_TEST_COMPILE_OPTIONS -Wno-subobject-linkage)
endif()

# Our users run Czech sessions: every test program runs under their locale.
set(TOLVA_TEST_LOCALE "LANG=cs_CZ.UTF-8;LC_ALL=cs_CZ.UTF-8")

# tolva_test_pch(): the one precompiled header of every test program, built
# once with the flags the test programs share (call before tolva_test_dir).
function(tolva_test_pch)
  add_library(tolva_test_pch OBJECT ${PROJECT_SOURCE_DIR}/tests/support/pch_anchor.cpp)
  # Only what every test program links: its usage flags (defines) must be a
  # subset of each program's, or GCC refuses the header for that program.
  target_link_libraries(tolva_test_pch PRIVATE Boost::json GTest::gtest GTest::gmock)
  target_include_directories(tolva_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(tolva_test_pch PRIVATE
    TOLVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TOLVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_precompile_headers(tolva_test_pch PRIVATE ${TOLVA_PCH_HEADERS} <gtest/gtest.h>)
  target_compile_options(tolva_test_pch PRIVATE ${TOLVA_TEST_COMPILE_OPTIONS})
endfunction()

# tolva_test_dir(<name> DIR <folder> LIBS targets... [LABELS labels...] [TIMEOUT s] [PCH_EXTRA headers...])
# Builds every *.cpp of the folder into one GoogleTest program and registers its tests.
# With PCH_EXTRA the program gets a precompiled header of its own (the shared
# one plus those headers) instead of the shared one.
function(tolva_test_dir name)
  cmake_parse_arguments(T "" "DIR;TIMEOUT" "LIBS;LABELS;PCH_EXTRA" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1200)
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/process_locale.cpp)
  # Boost.JSON too: its usage flags are part of the shared precompiled header.
  target_link_libraries(${name} PRIVATE ${T_LIBS} Boost::json GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE
    TOLVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TOLVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_compile_options(${name} PRIVATE ${TOLVA_TEST_COMPILE_OPTIONS})
  if(T_PCH_EXTRA)
    target_precompile_headers(${name} PRIVATE ${TOLVA_PCH_HEADERS} <gtest/gtest.h> ${T_PCH_EXTRA})
  elseif(TARGET tolva_test_pch)
    target_precompile_headers(${name} REUSE_FROM tolva_test_pch)
  endif()
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  # One ctest entry per program: starting a sanitized process per test case
  # costs more than most of the cases themselves.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${TOLVA_TEST_LOCALE}")
endfunction()

# tolva_bench(<name> SOURCES files... LIBS targets...)
function(tolva_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_compile_definitions(${name} PRIVATE TOLVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY TOLVA_BENCHES ${name})
endfunction()
