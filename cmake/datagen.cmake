# Sample data: the library of file-format writers that the tests and kovra-mkroot share, the
# program kovra-mkroot, and the host's default root (build/<config>/root) that it writes.
# Included after the host's targets: the host depends on its root.
file(GLOB KOVRA_DATAGEN_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/datagen/*.cpp)
kovra_batches(KOVRA_DATAGEN_SRC unity/datagen ${KOVRA_UNITY_BATCH} ${KOVRA_DATAGEN_SRC})
# The writers' objects are compiled once; the sanitizer tree's plain set links them too (see
# kovra_datagen_plain in cmake/tests.cmake).
add_library(kovra_datagen_objects OBJECT ${KOVRA_DATAGEN_SRC})
target_link_libraries(kovra_datagen_objects PRIVATE ZLIB::ZLIB)
add_library(kovra_datagen STATIC $<TARGET_OBJECTS:kovra_datagen_objects>)
# The archive writer compresses entries with the SDK's own encoder.
target_link_libraries(kovra_datagen PUBLIC kovra_sdk ZLIB::ZLIB)

add_executable(kovra-mkroot ${CMAKE_SOURCE_DIR}/tools/mkroot/main.cpp)
target_link_libraries(kovra-mkroot PRIVATE kovra_datagen)
# The writers are fixture code, compiled as the test sources are: without optimisation, with
# line tables and without the sanitizers' instrumentation (the fuzz build instruments them).
target_compile_options(kovra_datagen_objects PRIVATE -O0 -g1)
target_compile_options(kovra-mkroot PRIVATE -O0 -g1)
set_target_properties(kovra_datagen_objects kovra-mkroot PROPERTIES KOVRA_UNINSTRUMENTED ON)
kovra_std_pch(kovra_datagen_objects)

# Writes the SDK's built-in shader containers as source; its output is committed.
add_executable(kovra-mksysshaders EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/mksysshaders/main.cpp)
target_link_libraries(kovra-mksysshaders PRIVATE kovra_datagen)
target_compile_options(kovra-mksysshaders PRIVATE -O0 -g1)
set_target_properties(kovra-mksysshaders PROPERTIES KOVRA_UNINSTRUMENTED ON)

# Written again whenever the program changes (a new file or writer changes the program). A tree
# given KOVRA_SAMPLE_ROOT writes none and builds the writers only for what links them.
if(KOVRA_SAMPLE_ROOT)
  set_target_properties(kovra_datagen_objects kovra_datagen kovra-mkroot PROPERTIES EXCLUDE_FROM_ALL ON)
  return()
endif()
add_custom_command(
  OUTPUT ${KOVRA_ROOT_DIR}/kovra_data.par
  COMMAND kovra-mkroot ${KOVRA_ROOT_DIR}
  DEPENDS kovra-mkroot
  COMMENT "Writing the sample root ${KOVRA_ROOT_DIR}"
  VERBATIM)
add_custom_target(kovra_root ALL DEPENDS ${KOVRA_ROOT_DIR}/kovra_data.par)
foreach(host kovra-host kovra-host_plain kovra-host_retail)
  if(TARGET ${host})
    add_dependencies(${host} kovra_root)
  endif()
endforeach()
