cmake_minimum_required(VERSION 3.25)
# Run after kovra-tests is linked: lists its suites and writes the ctest tests that run them: in
# the plain program (PLAIN_EXECUTABLE, the same suites over the set without sanitizers) when a
# suite's name matches PLAIN_SUITES and not SANITIZED_SUITES, in the sanitized one otherwise.
# A suite of the plain program, a long one (named in COSTS) and one matching ALONE is a ctest test
# of its own, named after it. The other suites of the sanitized program, most of which take a
# fraction of a second, run GROUP_SIZE at a time, in the order of the listing, in one process: a
# start of the sanitized program costs about as much as such a suite (the sanitizers' start,
# the registration of every test, the leak check at the exit). Such a test is named after its
# suites ("SuiteA+SuiteB+..."), so that `ctest -R Suite` finds the suite, and its output names
# every test that fails under its own suite and name. Suites named in LOCKS
# ("lock;Suite+Suite;lock;Suite...") share a resource lock (the test that holds them does).
execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${TEST_WORKING_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${rc}):\n${listing}")
endif()
if(NOT GROUP_SIZE OR GROUP_SIZE LESS 1)
  set(GROUP_SIZE 1)
endif()
# The long suites ("Suite;seconds;Suite;seconds..."), each a test of its own.
set(costs "${COSTS}")
set(long_suites "")
while(costs)
  list(POP_FRONT costs suite cost)
  list(APPEND long_suites "${suite}")
  set(cost_${suite} ${cost})
endwhile()

set(script "")
set(count 0)
set(group "")
# Writes the test of the suites in `group` (one suite or several, all of the sanitized program
# unless one alone), and notes which test holds each suite.
macro(kovra_flush_group program)
  if(group)
    list(JOIN group "+" name)
    list(JOIN group ".*:" filter)
    # A suite alone prints only its failures; a group prints each test as it starts, so that a
    # test that ends the process (a sanitizer's report, a crash) is named in the output too.
    list(LENGTH group members)
    set(brief " --gtest_brief=1")
    if(members GREATER 1)
      set(brief "")
    endif()
    string(APPEND script "add_test([=[${name}]=] [==[${program}]==] [=[--gtest_filter=${filter}.*]=]${brief})\n"
                         "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==])\n")
    foreach(member IN LISTS group)
      set(test_of_${member} "${name}")
    endforeach()
    math(EXPR count "${count} + 1")
    set(group "")
  endif()
endmacro()

string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with '.' (a comment may follow).
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(program "${TEST_EXECUTABLE}")
    if(PLAIN_EXECUTABLE AND PLAIN_SUITES AND suite MATCHES "${PLAIN_SUITES}" AND
       NOT (SANITIZED_SUITES AND suite MATCHES "${SANITIZED_SUITES}"))
      set(program "${PLAIN_EXECUTABLE}")
    endif()
    if(NOT program STREQUAL TEST_EXECUTABLE OR suite IN_LIST long_suites OR
       (ALONE AND suite MATCHES "${ALONE}"))
      set(kept "${group}")
      set(group "${suite}")
      kovra_flush_group("${program}")
      set(group "${kept}")
    else()
      list(APPEND group "${suite}")
      list(LENGTH group size)
      if(NOT size LESS GROUP_SIZE)
        kovra_flush_group("${TEST_EXECUTABLE}")
      endif()
    endif()
  endif()
endforeach()
kovra_flush_group("${TEST_EXECUTABLE}")
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no suites")
endif()

set(locks "${LOCKS}")
while(locks)
  list(POP_FRONT locks lock suites)
  string(REPLACE "+" ";" suites "${suites}")
  foreach(suite IN LISTS suites)
    if(DEFINED test_of_${suite})
      string(APPEND script "set_tests_properties([=[${test_of_${suite}}]=] PROPERTIES RESOURCE_LOCK ${lock})\n")
    endif()
  endforeach()
endwhile()
# ctest starts the costliest first when it has not timed a run of its own yet (a fresh tree), so
# that the long ones do not start last and leave the other jobs idle.
foreach(suite IN LISTS long_suites)
  if(DEFINED test_of_${suite})
    string(APPEND script "set_tests_properties([=[${test_of_${suite}}]=] PROPERTIES COST ${cost_${suite}})\n")
  endif()
endforeach()
file(WRITE ${CTEST_FILE} "${script}")
