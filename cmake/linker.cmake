# Release and Retail trees without tests are optimised at link time (KOVRA_LTO): the module's
# hot paths call across its sources (the vector and matrix helpers, the GL layer, the graphics
# library, the locks), and a fight frame costs about an eighth less when the compiler sees them
# whole. Floating point is unchanged: contraction and fast-math stay off for every object, so
# inlining across sources leaves each operation as it was. lld cannot read the compiler's
# intermediate objects, so such a tree links with the default linker.
if(NOT KOVRA_CONFIG STREQUAL "Optimized" AND NOT KOVRA_TESTS)
  set(kovra_lto_default ON)
else()
  set(kovra_lto_default OFF)
endif()
option(KOVRA_LTO "Link-time optimisation (Release and Retail trees without tests)" ${kovra_lto_default})
if(KOVRA_LTO)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT kovra_ipo OUTPUT kovra_ipo_output LANGUAGES CXX)
  if(NOT kovra_ipo)
    message(FATAL_ERROR "KOVRA_LTO: the compiler cannot optimise at link time: ${kovra_ipo_output}")
  endif()
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()

# Otherwise lld when it is installed (.ci/run installs it): it links the test program several
# times faster than the default linker, and every change to a source ends in a link.
find_program(KOVRA_LLD ld.lld)
if(KOVRA_LLD AND NOT KOVRA_LTO)
  add_link_options(-fuse-ld=lld)
endif()

# The module functions the host looks up by name in the module's symbol table (module_symbol:
# the mode names, the collision state's binding) are called by nothing in the module, and a
# link-time optimised link would drop them: each is kept as if the link referred to it.
# kovra_keep_host_lookups(<target>): for a target that links the module's code.
function(kovra_keep_host_lookups target)
  if(NOT KOVRA_LTO)
    return()
  endif()
  file(GLOB sources ${CMAKE_SOURCE_DIR}/host/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  set(names)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "\"_Z[A-Za-z0-9_]+\"")
    foreach(line ${lines})
      string(REGEX MATCHALL "\"_Z[A-Za-z0-9_]+\"" found "${line}")
      list(APPEND names ${found})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(name ${names})
    string(REPLACE "\"" "" name ${name})
    target_link_options(${target} PRIVATE "LINKER:-u,${name}")
  endforeach()
endfunction()
