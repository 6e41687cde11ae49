# kovra-bench: the team's measurements (Google Benchmark), built only when asked for with
# KOVRA_BENCH; `make bench` builds it in its own tree (build/bench, Release, no sanitizers)
# and runs it. It links the module's code and the host's session as the tests do, and loads
# the module built beside it.
option(KOVRA_BENCH "Build the benchmark program kovra-bench" OFF)
if(KOVRA_BENCH)
  find_package(benchmark REQUIRED)
  file(GLOB KOVRA_BENCH_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  add_executable(kovra-bench ${KOVRA_BENCH_SRC})
  target_link_libraries(kovra-bench PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,kovra_module>" kovra_host_core kovra_datagen kovra_sdk kovra-platform
    benchmark::benchmark ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
  add_dependencies(kovra-bench kovra_qel_module)
  kovra_keep_host_lookups(kovra-bench)
  target_compile_definitions(kovra-bench PRIVATE KOVRA_BENCH_VERSUS_PADS="${CMAKE_SOURCE_DIR}/host/versus_pads.txt")
endif()

# kovra-bench-collision: the collision library exists in the Optimized configuration only, so
# its figures come from an Optimized tree without sanitizers (`make bench` builds one).
if(KOVRA_BENCH AND KOVRA_CONFIG STREQUAL "Optimized")
  add_executable(kovra-bench-collision ${CMAKE_SOURCE_DIR}/bench/collision/collision_bench.cpp)
  target_link_libraries(kovra-bench-collision PRIVATE kovra_datagen kovra_sdk kovra-platform
    ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
endif()
