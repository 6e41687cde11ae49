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

# kovra-bench-item-table: the item table's text members read with every block from the module
# heap, as in the game (the module's own allocation operators are linked in), so that the heap's
# checks cost what they cost there.
if(KOVRA_BENCH)
  add_executable(kovra-bench-item-table ${CMAKE_SOURCE_DIR}/bench/item_table/item_table_bench.cpp
                 ${CMAKE_SOURCE_DIR}/port/module_operators.cpp)
  target_link_libraries(kovra-bench-item-table PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,kovra_module>" kovra_sdk kovra-platform ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
endif()
