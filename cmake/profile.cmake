# Profile-guided optimisation of a Release tree (KOVRA_PROFILE). A tree configured "generate"
# builds code that counts how often each branch and call runs and writes the counts into
# KOVRA_PROFILE_DIR when its programs end; a tree configured "use" is compiled by those counts:
# the paths a fight frame takes laid out straight and inlined, the ones it never takes kept
# small. The Makefile trains a "generate" tree (build/profile) on the README's versus run before
# it builds the trees of `make test` and `make bench` with "use": a fight frame costs about a
# tenth less. Floating point is unchanged: the counts only steer inlining, layout and loop
# shapes, and with contraction and fast-math off no operation changes (every README host run
# gives the same log, the stand-in the same record).
#
# Both trees name each object's counts by its path inside the tree (-fprofile-prefix-path), so
# the same target gives the same name in either; a source changed since the training is
# compiled without counts for what changed (-Wno-coverage-mismatch) until the next training,
# which `make test` and `make bench` run each time. The counts of threads that run at once are
# added atomically where the machine can, and the rest corrected (-fprofile-correction).
#
# ccache stays out of both: it hashes the counts a compile reads only where it can find them
# by the compiler's default names, and it rewrites the counts' directory to a path relative to
# the tree, where an instrumented program started elsewhere would write them.
set(KOVRA_PROFILE "" CACHE STRING "Profile-guided optimisation: generate, use, or empty for none")
set_property(CACHE KOVRA_PROFILE PROPERTY STRINGS "" generate use)
set(KOVRA_PROFILE_DIR "" CACHE PATH "Where a generate tree's programs write their counts and a use tree reads them")
if(KOVRA_PROFILE)
  if(NOT KOVRA_PROFILE MATCHES "^(generate|use)$")
    message(FATAL_ERROR "KOVRA_PROFILE is generate, use or empty, not '${KOVRA_PROFILE}'")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR KOVRA_CONFIG STREQUAL "Optimized" OR KOVRA_SANITIZE OR KOVRA_TSAN)
    message(FATAL_ERROR "KOVRA_PROFILE is an option of a Release or Retail tree built with g++, without sanitizers")
  endif()
  if(NOT IS_ABSOLUTE "${KOVRA_PROFILE_DIR}")
    message(FATAL_ERROR "KOVRA_PROFILE needs KOVRA_PROFILE_DIR, an absolute path (got '${KOVRA_PROFILE_DIR}')")
  endif()
  unset(CMAKE_CXX_COMPILER_LAUNCHER)
  unset(CMAKE_C_COMPILER_LAUNCHER)
  set(kovra_profile_flags -fprofile-dir=${KOVRA_PROFILE_DIR} -fprofile-prefix-path=${CMAKE_BINARY_DIR})
  if(KOVRA_PROFILE STREQUAL "generate")
    add_compile_options(${kovra_profile_flags} -fprofile-generate -fprofile-update=prefer-atomic)
    add_link_options(-fprofile-generate -fprofile-update=prefer-atomic)
  else()
    add_compile_options(${kovra_profile_flags} -fprofile-use -fprofile-correction -Wno-missing-profile
                        -Wno-coverage-mismatch)
    add_link_options(-fprofile-use -fprofile-correction)
  endif()
endif()
