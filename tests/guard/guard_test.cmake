# The test guard (tests/support/testguard.h) on the probe program
# (probe.cpp), whose tests write a line each to stdout, std::cout, stderr,
# Qt's messages and a started program: a passing run prints only the
# summary; a test that fails, crashes, overruns or ends the process shows
# all it wrote, named; a passing test's lines stay out even beside a
# failing one.
#
#   cmake -DPROBE=<test_guard_probe> -P guard_test.cmake
cmake_minimum_required(VERSION 3.25)

set(failures)

# run(<name> <filter> <timeout>): the probe's exit and output.
function(run name filter timeout)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env KORVAN_TEST_TIMEOUT=${timeout}
      ${PROBE} --gtest_brief=1 --gtest_filter=${filter}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${name}_rc "${rc}" PARENT_SCOPE)
  set(${name}_out "${out}${err}" PARENT_SCOPE)
endfunction()

# expect(<case> <text> <what>...): each what ("shown <line>" or "hidden
# <line>") holds for the output text.
function(expect case text)
  foreach(what IN LISTS ARGN)
    string(REGEX REPLACE "^(shown|hidden) " "" line "${what}")
    string(FIND "${text}" "${line}" at)
    if(what MATCHES "^shown" AND at EQUAL -1)
      list(APPEND failures "${case}: \"${line}\" is not shown")
    elseif(what MATCHES "^hidden" AND NOT at EQUAL -1)
      list(APPEND failures "${case}: \"${line}\" is shown")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

function(written name out)
  set(lines)
  foreach(where IN ITEMS stdout std::cout stderr "a Qt notice" "a started program")
    list(APPEND lines "${name}: ${where}")
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

written(passes passes_lines)
list(TRANSFORM passes_lines PREPEND "hidden ")

# A passing run: the summary alone.
run(pass Probe.Passes 60)
string(STRIP "${pass_out}" stripped)
if(NOT pass_rc EQUAL 0 OR NOT stripped MATCHES "^\\[==========\\] 1 test from 1 test suite ran[^\n]*\n\\[  PASSED  \\] 1 test\\.$")
  list(APPEND failures "a passing run (exit ${pass_rc}) prints more than its summary:\n${pass_out}")
endif()

# A failing test beside a passing one: its lines and the failure, before
# the line that names it.
run(fail Probe.Passes:Probe.Fails 60)
written(fails fails_lines)
list(TRANSFORM fails_lines PREPEND "shown ")
expect(fail "${fail_out}" ${fails_lines} "shown fails: the failure" "shown [  FAILED  ] Probe.Fails" ${passes_lines})
string(FIND "${fail_out}" "fails: the failure" failure_at)
string(FIND "${fail_out}" "[  FAILED  ] Probe.Fails (" named_at)
if(fail_rc EQUAL 0 OR failure_at GREATER named_at)
  list(APPEND failures "fail: exit ${fail_rc}; the failure should come before the line that names the test")
endif()

foreach(case IN ITEMS crash overrun exit)
  set(test_crash Crashes)
  set(test_overrun Overruns)
  set(test_exit Exits)
  set(tag_crash "[  CRASHED ] Probe.Crashes")
  set(tag_overrun "[  TIMEOUT ] Probe.Overruns")
  set(tag_exit "")
  # The overrunning test runs alone, with a time limit that leaves it time
  # to write.
  if(case STREQUAL "overrun")
    run(${case} Probe.${test_${case}} 3)
  else()
    run(${case} Probe.Passes:Probe.${test_${case}} 60)
  endif()
  string(TOLOWER "${test_${case}}" name)
  written(${name} lines)
  list(TRANSFORM lines PREPEND "shown ")
  if(tag_${case})
    list(APPEND lines "shown ${tag_${case}}")
  endif()
  expect(${case} "${${case}_out}" ${lines} ${passes_lines})
  if(${case}_rc EQUAL 0)
    list(APPEND failures "${case}: the probe passed")
  endif()
endforeach()
if(NOT overrun_rc EQUAL 124)
  list(APPEND failures "overrun: exit ${overrun_rc}, not 124")
endif()

if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}\n\nOutputs:\npass:\n${pass_out}\nfail:\n${fail_out}\ncrash:\n${crash_out}\n"
    "overrun:\n${overrun_out}\nexit:\n${exit_out}")
endif()
