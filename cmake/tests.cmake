# The GoogleTest suites: one binary, every test of it known to ctest by name.
enable_testing()
find_package(GTest REQUIRED)

file(GLOB_RECURSE KOVRA_TEST_SRC CONFIGURE_DEPENDS tests/*.cpp)
# The tests' own module (see the source), a shared library the host loads, without the sanitizers
# so that any host of the tree can load it.
list(FILTER KOVRA_TEST_SRC EXCLUDE REGEX "/tests/support/stub_module\\.cpp$")
add_library(kovra-stub-module MODULE tests/support/stub_module.cpp)
set_target_properties(kovra-stub-module PROPERTIES PREFIX "" KOVRA_UNINSTRUMENTED ON KOVRA_PLAIN ON)
kovra_batches(KOVRA_TEST_COMPILED test_batches ${KOVRA_TEST_BATCH} ${KOVRA_TEST_SRC})
# Test sources: the test code itself runs little, so it is compiled without optimisation,
# with line tables only and without the sanitizers' instrumentation (ThreadSanitizer aside,
# which must see every access); that is most of the build's time saved. The module, SDK,
# platform and host code keep the configuration's flags and the sanitizers. GoogleTest and
# the standard headers the suites use are precompiled once. The objects are compiled once and
# linked into each test program.
add_library(kovra_test_objects OBJECT ${KOVRA_TEST_COMPILED})
target_link_libraries(kovra_test_objects PRIVATE GTest::gtest ZLIB::ZLIB)
target_compile_options(kovra_test_objects PRIVATE -O0 -g1)
set_target_properties(kovra_test_objects PROPERTIES KOVRA_UNINSTRUMENTED ON)
target_precompile_headers(kovra_test_objects PRIVATE
  <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib>
  <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <sstream> <string>
  <string_view> <thread> <utility> <vector>)

# kovra_test_program(<target> <suffix>): the test objects over the module's code, host core,
# writers, SDK and platform of the set <suffix>, and the paths of that set (see build_paths.h)
# in a generated source of its own.
function(kovra_test_program target suffix)
  set(paths ${KOVRA_GENERATED_DIR}/test_build_paths${suffix}.cpp)
  file(GENERATE OUTPUT ${paths} CONTENT
"#include \"tests/support/build_paths.h\"
const char* test_module_path() { return \"$<TARGET_FILE:kovra_qel_module${suffix}>\"; }
const char* test_host_path() { return \"$<TARGET_FILE:kovra-host${suffix}>\"; }
const char* test_run_module_path() { return \"$<TARGET_FILE:kovra_qel_module${KOVRA_RUN_SUFFIX}>\"; }
const char* test_run_host_path() { return \"$<TARGET_FILE:kovra-host${KOVRA_RUN_SUFFIX}>\"; }
const char* test_source_dir() { return \"${CMAKE_SOURCE_DIR}\"; }
const char* test_mkroot_path() { return \"$<TARGET_FILE:kovra-mkroot>\"; }
const char* test_stub_module_path() { return \"$<TARGET_FILE:kovra-stub-module>\"; }
const char* test_sample_root_path() { return \"${KOVRA_ROOT_DIR}\"; }
")
  add_executable(${target} ${paths})
  target_link_libraries(${target} PRIVATE kovra_test_objects
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,kovra_module${suffix}>" kovra_host_core${suffix} kovra_datagen${suffix}
    kovra_sdk${suffix} kovra-platform${suffix}
    GTest::gtest GTest::gtest_main ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
  set_target_properties(${target} PROPERTIES KOVRA_UNINSTRUMENTED ON)
  add_dependencies(${target} kovra_qel_module${suffix} kovra-host${suffix} kovra-mkroot kovra_root kovra-stub-module
                   kovra_qel_module${KOVRA_RUN_SUFFIX} kovra-host${KOVRA_RUN_SUFFIX})
  # ctest starts the program once per suite: linked at a fixed address it has no relocations
  # to apply at each start. (ThreadSanitizer's run-time wants a position-independent program.)
  if(NOT KOVRA_TSAN)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()
kovra_test_program(kovra-tests "")

# In the sanitizer tree, the same test objects over the plain set (plain/kovra-tests): the
# program of the suites of whole runs, at a third to a quarter of the time. A suite whose name
# ends in "Road" plays the module in-process from the title on; one ending in "Host" drives the
# module's shared library as the host does (test_run_module_path). Both run there, but for the
# boundary suites named in KOVRA_SANITIZED_SUITES, which start the sanitized module on purpose;
# every other suite runs in the sanitized program.
set(KOVRA_PLAIN_SUITES "(Road|Host)$"
    CACHE STRING "Suites (a regular expression) run by the test program over the plain set")
set(KOVRA_SANITIZED_SUITES "^(SampleRootHost|StartupHost)$"
    CACHE STRING "Suites (a regular expression) of KOVRA_PLAIN_SUITES kept in the sanitized program")
if(KOVRA_RUN_SUFFIX)
  add_library(kovra_datagen_plain STATIC $<TARGET_OBJECTS:kovra_datagen_objects>)
  target_link_libraries(kovra_datagen_plain PUBLIC kovra_sdk_plain ZLIB::ZLIB)
  kovra_test_program(kovra-tests_plain _plain)
  set_target_properties(kovra-tests_plain PROPERTIES OUTPUT_NAME kovra-tests KOVRA_PLAIN ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plain)
  # Built before the sanitized program, whose link lists the suites of both.
  add_dependencies(kovra-tests kovra-tests_plain)
  set(kovra_plain_program $<TARGET_FILE:kovra-tests_plain>)
else()
  set(kovra_plain_program "")
endif()

# Each suite is a ctest test of its own, listed from the binary after each link (see
# discover_suites.cmake); ctest runs as many at once as it is given jobs. Suites that cannot
# run beside one another share a lock, given here as pairs: lock name, suites joined by "+".
set(KOVRA_TEST_LOCKS
)
# The long suites' seconds on a two-core machine, pairs of suite and cost: a fresh tree's ctest,
# which has timed no run yet, starts them first (afterwards it goes by its own timings).
set(KOVRA_TEST_COSTS
  MenuTreeHost 58 VersusWalkHost 51 ScoreAttackRunHost 50 Files/SampleRootDamage 49 VersusMatchHost 25
  FightEffectTest 21
  OnlineMatchRoad 18 CorruptFiles 17 Stages/VersusStageKindHost 17 AiHost 16 TermReplayRoad 14
  TrainingHost 12 MenuTree 12 HomeRoadHost 11 VersusStreakHost 11 FieldColiTest 11
  StopSweepConsoleStart 26 StopSweepVersus 18 StopSweepRingOut 16 StopSweepLicence 14 StopSweepTraining 10
  Files/TrnCmdFileDamage 10 LicenceRoad 9 SplashTest 9 OnlineRoad 9 TeamCourseHost 9
  HostCommandLine 9 ResultScreen 9 CtGct/CtGctEndToEnd 8
)
# The short suites of the sanitized program run so many at a time in one process (1: each
# alone); a suite matching KOVRA_TEST_ALONE (the damaged-root groups, which `make damage` runs
# by name) or named in KOVRA_TEST_COSTS is always a test of its own.
set(KOVRA_TEST_GROUP 16 CACHE STRING "Short suites of the sanitized program run in one process (1: each alone)")
set(KOVRA_TEST_ALONE "^DamagedRoot" CACHE STRING "Suites (a regular expression) that are always a ctest test of their own")
set(kovra_suites_file ${CMAKE_BINARY_DIR}/kovra-tests_suites.cmake)
add_custom_command(TARGET kovra-tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:kovra-tests>
          -D TEST_WORKING_DIR=${CMAKE_BINARY_DIR} -D CTEST_FILE=${kovra_suites_file}
          "-D LOCKS=${KOVRA_TEST_LOCKS}" "-D COSTS=${KOVRA_TEST_COSTS}"
          "-D PLAIN_EXECUTABLE=${kovra_plain_program}" "-D PLAIN_SUITES=${KOVRA_PLAIN_SUITES}"
          "-D SANITIZED_SUITES=${KOVRA_SANITIZED_SUITES}" "-D GROUP_SIZE=${KOVRA_TEST_GROUP}"
          "-D ALONE=${KOVRA_TEST_ALONE}"
          -P ${CMAKE_SOURCE_DIR}/cmake/discover_suites.cmake
  BYPRODUCTS ${kovra_suites_file} VERBATIM)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${kovra_suites_file})
