# Writes the ctest file of one test program: its suites, in the order the
# program lists them, gathered into tests of at most BATCH cases (whole
# suites side by side; a suite of more than BATCH cases is split), each run
# in one process with a filter that names each case. Run after the program
# is built.
#   cmake -D PROGRAM=<path> -D NAME=<name> -D OUTPUT=<file> -D BATCH=<n>
#         -D RESULTS=<folder> -D SKIPPED_EXIT=<status> [-D FIXTURES=<fixture>]
#         [-D ALONE=<Suite>,<Suite>…] -P SuiteTests.cmake
# A suite ALONE names is never gathered with another.
# A test is named "<program>:<Suite>" after its first suite, with "+<n>"
# when n more suites follow it, or "<program>:<Suite>#<n>" for the n-th part
# of a split suite; `ctest -N -V` shows each test's filter, and the
# program's --gtest_filter runs one suite or case. Each test writes gtest's
# XML results into RESULTS (a file named after its first suite, for
# tools/test-skips.py) and ends with SKIPPED_EXIT when a case skipped and
# none failed (tests/support/SkipStatus.h), which ctest shows as a skipped
# test.
#
# Starting one of the sanitizer build's programs costs about a second of
# processor time (the dynamic loader relocating the instrumented libraries,
# the page faults of their data and the leak check at exit), more than most
# suites' cases themselves: a process per suite spent most of the test
# stage starting programs. No case relies on what another left behind, so
# suites share a process as they do when a developer runs the whole program.

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...) in a script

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

# Adds one test: NAME:<label>, running the cases of <filter> (a gtest filter
# of "Suite.Case" names joined by ":"), its results in <results>.xml.
function(add_suite_test label filter results)
  set(test "${NAME}:${label}")
  string(MAKE_C_IDENTIFIER "${NAME}:${results}" file)
  string(CONCAT text "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==]"
                     " [==[--gtest_output=xml:${RESULTS}/${file}.xml]==])\n")
  string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES"
                     " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;PW_SKIPPED_EXIT=${SKIPPED_EXIT}]==]"
                     " SKIP_RETURN_CODE ${SKIPPED_EXIT} TIMEOUT 900")
  if(FIXTURES)
    string(APPEND text " FIXTURES_REQUIRED ${FIXTURES}")
  endif()
  string(APPEND content "${text})\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()

# The suites gathered so far: their names and their cases' filter.
set(group_suites "")
set(group_filter "")
set(group_count 0)
macro(flush_group)
  if(group_count GREATER 0)
    list(GET group_suites 0 first)
    list(LENGTH group_suites others)
    math(EXPR others "${others} - 1")
    set(label "${first}")
    if(others GREATER 0)
      string(APPEND label "+${others}")
    endif()
    add_suite_test("${label}" "${group_filter}" "${first}")
  endif()
  set(group_suites "")
  set(group_filter "")
  set(group_count 0)
endmacro()

string(REPLACE "," ";" alone "${ALONE}")
set(suite "")
set(cases "")
macro(take_suite)
  list(LENGTH cases count)
  if(count GREATER 0 AND suite IN_LIST alone)
    flush_group()
  endif()
  if(count GREATER BATCH)
    # Too many for one test: in parts of BATCH cases, alone.
    flush_group()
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
      add_suite_test("${suite}#${part}" "${filter}" "${suite}#${part}")
    endwhile()
  elseif(count GREATER 0)
    math(EXPR together "${group_count} + ${count}")
    if(together GREATER BATCH)
      flush_group()
    endif()
    list(APPEND group_suites "${suite}")
    foreach(one IN LISTS cases)
      if(group_filter STREQUAL "")
        set(group_filter "${suite}.${one}")
      else()
        string(APPEND group_filter ":${suite}.${one}")
      endif()
    endforeach()
    math(EXPR group_count "${group_count} + ${count}")
  endif()
  if(count GREATER 0 AND suite IN_LIST alone)
    flush_group()
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ]+)$")
    if(NOT suite STREQUAL "")
      list(APPEND cases "${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(next "${CMAKE_MATCH_1}")  # before taking the suite, whose string commands reset the match
    take_suite()
    set(suite "${next}")
    set(cases "")
  endif()
endforeach()
take_suite()
flush_group()

file(WRITE "${OUTPUT}" "${content}")
