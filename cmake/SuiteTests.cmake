# Writes the ctest file of one test program: one test for each suite of its
# cases (a suite of more than BATCH cases is split), run in one process with
# a filter that names each case. Run after the program is built.
#   cmake -D PROGRAM=<path> -D NAME=<name> -D OUTPUT=<file> -D BATCH=<n>
#         -D RESULTS=<folder> -D SKIPPED_EXIT=<status> [-D FIXTURES=<fixture>]
#         -P SuiteTests.cmake
# Each test writes gtest's XML results into RESULTS (a file named after the
# test, for tools/test-skips.py) and ends with SKIPPED_EXIT when a case
# skipped and none failed (tests/support/SkipStatus.h), which ctest shows as
# a skipped test.
#
# A process per case started each of the sanitizer build's programs over
# three thousand times: loading and relocating the instrumented libraries
# and the leak check at exit cost about a second a start, more than most
# cases themselves. A suite shares its fixture and its set-up, so its cases
# run together as they do when a developer runs the suite by hand.

execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# The listing: a line "Suite." per suite, then "  Case" per case, a
# parameterised one followed by "  # GetParam() = …", which is dropped.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(content "")
set(suite "")
set(cases "")
macro(flush_suite)
  list(LENGTH cases count)
  if(count GREATER 0)
    math(EXPR parts "(${count} + ${BATCH} - 1) / ${BATCH}")
    set(part 0)
    while(count GREATER 0)
      math(EXPR part "${part} + 1")
      set(filter "")
      set(taken 0)
      while(count GREATER 0 AND taken LESS BATCH)
        list(POP_FRONT cases one)
        string(APPEND filter ":${suite}.${one}")
        math(EXPR taken "${taken} + 1")
        math(EXPR count "${count} - 1")
      endwhile()
      string(SUBSTRING "${filter}" 1 -1 filter)
      set(test "${NAME}:${suite}")
      if(parts GREATER 1)
        string(APPEND test "#${part}")
      endif()
      string(MAKE_C_IDENTIFIER "${test}" results)
      string(APPEND content "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==]"
                            " [==[--gtest_output=xml:${RESULTS}/${results}.xml]==])\n")
      string(APPEND content "set_tests_properties([==[${test}]==] PROPERTIES"
                            " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;PW_SKIPPED_EXIT=${SKIPPED_EXIT}]==]"
                            " SKIP_RETURN_CODE ${SKIPPED_EXIT} TIMEOUT 900")
      if(FIXTURES)
        string(APPEND content " FIXTURES_REQUIRED ${FIXTURES}")
      endif()
      string(APPEND content ")\n")
    endwhile()
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ]+)$")
    if(NOT suite STREQUAL "")
      list(APPEND cases "${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(next "${CMAKE_MATCH_1}")  # before the flush, whose string commands reset the match
    flush_suite()
    set(suite "${next}")
    set(cases "")
  endif()
endforeach()
flush_suite()

file(WRITE "${OUTPUT}" "${content}")
