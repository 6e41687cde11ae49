# The fuzz targets replayed in the test run, and the module linked in reverse order.
#
# kovra-fuzz-replay: every target of fuzz/ built with the tree's compiler and sanitizers into
# one program (fuzz/replay_main.cpp), each target's LLVMFuzzerTestOneInput and
# LLVMFuzzerInitialize renamed to names of its own, so that libFuzzer is not needed. The test
# FuzzReplay writes the targets' seeds and feeds each target its seeds and the reproducers of
# what the fuzzer found (fuzz/reproducers/<target>/), under the limits `make fuzz` gives
# libFuzzer (fuzz/run.sh: each target's input length and time of fuzz/limits.txt, no single
# allocation over 256 MiB) and with the same list of allowed checks (fuzz/allowed_checks.txt):
# a target that does not build breaks the build, one that stops on an input (a fired check
# included) or runs over a limit fails the test.
#
# kovra-qel-w64-Optimized-reversed.so: the module with the objects of its code and of the SDK
# linked in reverse order, so that the load-time constructors run in the other order. The test
# ModuleReversedLink starts the host on it over the sample root, runs some frames and stops it.
#
# Included from the top-level CMakeLists.txt after the tests (it needs kovra_datagen,
# kovra_host_core and the module's targets). With -P it reverses an object list (see below).

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -D IN=<list> -D OUT=<response file> -P fuzz_replay.cmake
  file(STRINGS ${IN} objects)
  # The objects of a target list its precompiled header too: not an object to link.
  list(FILTER objects EXCLUDE REGEX "\\.gch$")
  list(REVERSE objects)
  string(REPLACE ";" "\n" text "${objects}")
  file(WRITE ${OUT}.tmp "${text}\n")
  file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
  return()
endif()

# Under AddressSanitizer a load-time constructor that reads or writes a global of another
# source with a constructor of its own is reported, whichever runs first.
set(kovra_init_order_check)
if(KOVRA_SANITIZE)
  set(kovra_init_order_check ASAN_OPTIONS=check_initialization_order=1:strict_init_order=1)
endif()

# --- the objects of the module's code and of the SDK in reverse order ----------------------
set(kovra_forward_objects ${CMAKE_BINARY_DIR}/reversed_link/objects.txt)
set(kovra_reversed_objects ${CMAKE_BINARY_DIR}/reversed_link/objects_reversed.rsp)
file(GENERATE OUTPUT ${kovra_forward_objects} CONTENT
  "$<JOIN:$<TARGET_OBJECTS:kovra_module>;$<TARGET_OBJECTS:kovra_sdk>,\n>\n")
add_custom_command(OUTPUT ${kovra_reversed_objects}
  COMMAND ${CMAKE_COMMAND} -D IN=${kovra_forward_objects} -D OUT=${kovra_reversed_objects}
          -P ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay.cmake
  DEPENDS ${kovra_forward_objects} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay.cmake VERBATIM)
add_custom_target(kovra_reversed_objects DEPENDS ${kovra_reversed_objects})

# --- the replay program -------------------------------------------------------------------
file(GLOB KOVRA_FUZZ_REPLAY_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
list(SORT KOVRA_FUZZ_REPLAY_SRC)
set(kovra_replay_decls "")
set(kovra_replay_rows "")
foreach(src IN LISTS KOVRA_FUZZ_REPLAY_SRC)
  get_filename_component(name ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" t ${name})
  set(defs LLVMFuzzerTestOneInput=kovra_fuzz_one_${t})
  file(STRINGS ${src} has_init REGEX "LLVMFuzzerInitialize")
  string(APPEND kovra_replay_decls
         "extern \"C\" int kovra_fuzz_one_${t}(const uint8_t*, size_t);\n")
  if(has_init)
    list(APPEND defs LLVMFuzzerInitialize=kovra_fuzz_init_${t})
    string(APPEND kovra_replay_decls "extern \"C\" int kovra_fuzz_init_${t}(int*, char***);\n")
    string(APPEND kovra_replay_rows "    {\"${t}\", kovra_fuzz_one_${t}, kovra_fuzz_init_${t}},\n")
  else()
    string(APPEND kovra_replay_rows "    {\"${t}\", kovra_fuzz_one_${t}, nullptr},\n")
  endif()
  set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS "${defs}")
endforeach()
set(kovra_replay_table ${KOVRA_GENERATED_DIR}/fuzz_replay_targets.cpp)
file(CONFIGURE OUTPUT ${kovra_replay_table} CONTENT
"#include \"fuzz/fuzz_replay_targets.h\"

${kovra_replay_decls}
namespace {
constexpr FuzzReplayTarget kTargets[] = {
${kovra_replay_rows}};
}  // namespace

std::span<const FuzzReplayTarget> fuzz_replay_targets() { return kTargets; }
" @ONLY)

# The targets are compiled in batches like every other folder (each batch defines the names of
# its files' entry points around their includes).
kovra_batches(KOVRA_FUZZ_REPLAY_COMPILED unity/fuzz ${KOVRA_UNITY_BATCH} ${KOVRA_FUZZ_REPLAY_SRC})
add_executable(kovra-fuzz-replay ${KOVRA_FUZZ_REPLAY_COMPILED} ${kovra_replay_table}
  ${CMAKE_SOURCE_DIR}/fuzz/fuzz_common.cpp ${CMAKE_SOURCE_DIR}/fuzz/seeds.cpp ${CMAKE_SOURCE_DIR}/fuzz/seeds_archives.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/seeds_load_front.cpp ${CMAKE_SOURCE_DIR}/fuzz/seeds_load_game.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/seeds_load_sound.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
# The module's code and the SDK come in reverse order, as a fuzz target may take them.
target_link_options(kovra-fuzz-replay PRIVATE "@${kovra_reversed_objects}")
set_target_properties(kovra-fuzz-replay PROPERTIES
  LINK_DEPENDS "${kovra_reversed_objects};$<TARGET_FILE:kovra_module>;$<TARGET_FILE:kovra_sdk>")
add_dependencies(kovra-fuzz-replay kovra_reversed_objects kovra_module kovra_sdk)
target_link_libraries(kovra-fuzz-replay PRIVATE kovra_host_core kovra_datagen kovra_sdk kovra-platform
  ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
if(NOT KOVRA_TSAN)
  target_link_options(kovra-fuzz-replay PRIVATE -no-pie)
endif()
# A fired check not on the list stops the input, as under `make fuzz`.
set_source_files_properties(${CMAKE_SOURCE_DIR}/fuzz/fuzz_common.cpp PROPERTIES COMPILE_DEFINITIONS
  "KOVRA_FUZZ_ALLOWED_CHECKS=\"${CMAKE_SOURCE_DIR}/fuzz/allowed_checks.txt\"")
# The seed writer is fixture code, compiled as the writers are (no instrumentation).
set_source_files_properties(${CMAKE_SOURCE_DIR}/fuzz/seeds.cpp ${CMAKE_SOURCE_DIR}/fuzz/seeds_archives.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/seeds_load_front.cpp ${CMAKE_SOURCE_DIR}/fuzz/seeds_load_game.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/seeds_load_sound.cpp PROPERTIES COMPILE_OPTIONS
  "-O0;-g1;-fno-sanitize=all" SKIP_PRECOMPILE_HEADERS ON)
kovra_std_pch(kovra-fuzz-replay)

set(KOVRA_FUZZ_REPLAY_DIR ${CMAKE_BINARY_DIR}/fuzz-replay)
add_test(NAME FuzzReplay
  COMMAND ${CMAKE_COMMAND} -E env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/fuzz/lsan.supp
          ${kovra_init_order_check} $<TARGET_FILE:kovra-fuzz-replay> --limits ${CMAKE_SOURCE_DIR}/fuzz/limits.txt
          --malloc-limit-mb 256
          --seeds ${KOVRA_FUZZ_REPLAY_DIR}/seeds ${CMAKE_SOURCE_DIR}/fuzz/reproducers
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})

# The harness's own rules: a check that the list does not allow stops the replay, named by its
# source place; an input longer than its target's limit fails it.
add_test(NAME FuzzReplayStopsOnACheck
  COMMAND ${CMAKE_COMMAND} -E env FUZZ_ALLOWED_CHECKS=/dev/null $<TARGET_FILE:kovra-fuzz-replay> --target gsgt
          --limits ${CMAKE_SOURCE_DIR}/fuzz/limits.txt ${CMAKE_SOURCE_DIR}/fuzz/reproducers
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(FuzzReplayStopsOnACheck PROPERTIES PASS_REGULAR_EXPRESSION
  "fuzz: check fired: sdk/qel_lib4/source/gs/qel_gs_gmt\\(390\\).*fuzz replay: gsgt failed")
file(WRITE ${KOVRA_FUZZ_REPLAY_DIR}/short_limits.txt "*  16  5\n")
add_test(NAME FuzzReplayKeepsToTheLengthLimit
  COMMAND $<TARGET_FILE:kovra-fuzz-replay> --target gsgt --limits ${KOVRA_FUZZ_REPLAY_DIR}/short_limits.txt
          ${CMAKE_SOURCE_DIR}/fuzz/reproducers
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
set_tests_properties(FuzzReplayKeepsToTheLengthLimit PROPERTIES PASS_REGULAR_EXPRESSION
  "over the target's limit of 16.*[1-9] failures")

# --- the module linked in reverse order ----------------------------------------------------
add_library(kovra_qel_module_reversed SHARED port/module_operators.cpp)
set_target_properties(kovra_qel_module_reversed PROPERTIES
  OUTPUT_NAME kovra-qel-w64-${KOVRA_CONFIG}-reversed PREFIX ""
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/module.map;${kovra_reversed_objects};$<TARGET_FILE:kovra_module>;$<TARGET_FILE:kovra_sdk>")
add_dependencies(kovra_qel_module_reversed kovra_reversed_objects kovra_module kovra_sdk)
target_link_libraries(kovra_qel_module_reversed PRIVATE
  kovra-platform ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
target_link_options(kovra_qel_module_reversed PRIVATE "@${kovra_reversed_objects}"
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/module.map
  -Wl,-Bsymbolic -Wl,--no-undefined -static-libstdc++ -static-libgcc)
add_dependencies(kovra-tests kovra_qel_module_reversed)

add_test(NAME ModuleReversedLink
  COMMAND ${CMAKE_COMMAND} -E env ${kovra_init_order_check} $<TARGET_FILE:kovra-host> --module $<TARGET_FILE:kovra_qel_module_reversed>
          --root ${KOVRA_ROOT_DIR} --frames 20 --quiet
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
