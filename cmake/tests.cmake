# The GoogleTest suites: one binary, every test of it known to ctest by name.
enable_testing()
find_package(GTest REQUIRED)

file(GLOB_RECURSE KOVRA_TEST_SRC CONFIGURE_DEPENDS tests/*.cpp)
kovra_batches(KOVRA_TEST_COMPILED test_batches ${KOVRA_TEST_BATCH} ${KOVRA_TEST_SRC})
add_executable(kovra-tests ${KOVRA_TEST_COMPILED} ${KOVRA_GENERATED_DIR}/test_build_paths.cpp)
target_link_libraries(kovra-tests PRIVATE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,kovra_module>" kovra_host_core kovra_datagen kovra_sdk kovra-platform
  GTest::gtest GTest::gtest_main ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
add_dependencies(kovra-tests kovra_qel_module kovra-host kovra-mkroot kovra_root
                 kovra_qel_module${KOVRA_RUN_SUFFIX} kovra-host${KOVRA_RUN_SUFFIX})
# ctest starts the program once per suite: linked at a fixed address it has no relocations
# to apply at each start. (ThreadSanitizer's run-time wants a position-independent program.)
if(NOT KOVRA_TSAN)
  target_link_options(kovra-tests PRIVATE -no-pie)
endif()

# The paths of the build tree the tests use, in one generated source (see build_paths.h).
file(GENERATE OUTPUT ${KOVRA_GENERATED_DIR}/test_build_paths.cpp CONTENT
"#include \"tests/support/build_paths.h\"
const char* test_module_path() { return \"$<TARGET_FILE:kovra_qel_module>\"; }
const char* test_host_path() { return \"$<TARGET_FILE:kovra-host>\"; }
const char* test_run_module_path() { return \"$<TARGET_FILE:kovra_qel_module${KOVRA_RUN_SUFFIX}>\"; }
const char* test_run_host_path() { return \"$<TARGET_FILE:kovra-host${KOVRA_RUN_SUFFIX}>\"; }
const char* test_source_dir() { return \"${CMAKE_SOURCE_DIR}\"; }
const char* test_mkroot_path() { return \"$<TARGET_FILE:kovra-mkroot>\"; }
const char* test_sample_root_path() { return \"${KOVRA_ROOT_DIR}\"; }
")

# Test sources: the test code itself runs little, so it is compiled without optimisation,
# with line tables only and without the sanitizers' instrumentation (ThreadSanitizer aside,
# which must see every access); that is most of the build's time saved. The module, SDK,
# platform and host code keep the configuration's flags and the sanitizers. GoogleTest and
# the standard headers the suites use are precompiled once.
target_compile_options(kovra-tests PRIVATE -O0 -g1)
set_target_properties(kovra-tests PROPERTIES KOVRA_UNINSTRUMENTED ON)
target_precompile_headers(kovra-tests PRIVATE
  <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib>
  <cstring> <filesystem> <fstream> <functional> <limits> <map> <memory> <sstream> <string>
  <string_view> <thread> <utility> <vector>)
set_source_files_properties(${KOVRA_GENERATED_DIR}/test_build_paths.cpp PROPERTIES
  SKIP_PRECOMPILE_HEADERS ON)

# Each suite is a ctest test of its own, listed from the binary after each link (see
# discover_suites.cmake); ctest runs as many at once as it is given jobs. Suites that cannot
# run beside one another share a lock, given here as pairs: lock name, suites joined by "+".
set(KOVRA_TEST_LOCKS
)
set(kovra_suites_file ${CMAKE_BINARY_DIR}/kovra-tests_suites.cmake)
add_custom_command(TARGET kovra-tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:kovra-tests>
          -D TEST_WORKING_DIR=${CMAKE_BINARY_DIR} -D CTEST_FILE=${kovra_suites_file}
          "-D LOCKS=${KOVRA_TEST_LOCKS}"
          -P ${CMAKE_SOURCE_DIR}/cmake/discover_suites.cmake
  BYPRODUCTS ${kovra_suites_file} VERBATIM)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${kovra_suites_file})
