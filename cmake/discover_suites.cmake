# Run after kovra-tests is linked: lists its suites and writes one ctest test per suite, each
# running that suite alone: in the plain program (PLAIN_EXECUTABLE, the same suites over the
# set without sanitizers) when its name matches PLAIN_SUITES and not SANITIZED_SUITES, in the
# sanitized one otherwise. Suites named in LOCKS ("lock;Suite+Suite;lock;Suite...") share a
# resource lock. A suite per process: each start of the sanitized binary costs about a second.
execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
  WORKING_DIRECTORY ${TEST_WORKING_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${rc}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with '.' (a comment may follow).
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(program "${TEST_EXECUTABLE}")
    if(PLAIN_EXECUTABLE AND PLAIN_SUITES AND suite MATCHES "${PLAIN_SUITES}" AND
       NOT (SANITIZED_SUITES AND suite MATCHES "${SANITIZED_SUITES}"))
      set(program "${PLAIN_EXECUTABLE}")
    endif()
    string(APPEND script "add_test([=[${suite}]=] [==[${program}]==] [=[--gtest_filter=${suite}.*]=] --gtest_brief=1)\n"
                         "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
set(locks "${LOCKS}")
while(locks)
  list(POP_FRONT locks lock suites)
  string(REPLACE "+" ";" suites "${suites}")
  foreach(suite IN LISTS suites)
    string(APPEND script "set_tests_properties([=[${suite}]=] PROPERTIES RESOURCE_LOCK ${lock})\n")
  endforeach()
endwhile()
# The long suites' costs in seconds ("Suite;seconds;Suite;seconds..."): ctest starts the
# costliest first when it has not timed a run of its own yet (a fresh tree), so that the long
# ones do not start last and leave the other jobs idle.
set(costs "${COSTS}")
while(costs)
  list(POP_FRONT costs suite cost)
  if(script MATCHES "add_test\\(\\[=\\[${suite}\\]=\\]")
    string(APPEND script "set_tests_properties([=[${suite}]=] PROPERTIES COST ${cost})\n")
  endif()
endwhile()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no suites")
endif()
file(WRITE ${CTEST_FILE} "${script}")
