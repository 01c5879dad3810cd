# Run by golden_discover_cases after a suite is linked (cmake -P): lists the suite's cases and
# writes the ctest file with one test per case.
#
# Input (-D): SUITE_TARGET, SUITE_PROGRAM, SUITE_EMULATOR (may be empty), SUITE_EXTRA_ARGS,
# TEST_PREFIX, TEST_PROPERTIES (name, value, ...), DISCOVERY_TIMEOUT, TESTS_FILE.

cmake_minimum_required(VERSION 3.25)

# `text` as one bracket argument of the CMake language: taken literally by ctest, whatever
# quotes, semicolons, backslashes, `$` or brackets it holds. The closing bracket gets as many `=`
# as it takes for it not to occur earlier, counting a text that ends like the start of it.
function(bracket_argument text out)
  string(LENGTH "${text}" length)
  set(equals "")
  while(TRUE)
    string(FIND "${text}]${equals}]" "]${equals}]" closing)
    if(closing EQUAL length)
      break()
    endif()
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

# The items of a list as bracket arguments separated by blanks.
function(bracket_arguments items out)
  set(text "")
  foreach(item IN LISTS items)
    bracket_argument("${item}" quoted)
    string(APPEND text " ${quoted}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(fail_discovery why)
  message(FATAL_ERROR "golden_discover_cases: cannot list the cases of ${SUITE_TARGET}: ${why}\n"
                      "command: ${listing_command_text}")
endfunction()

# A failed listing leaves no tests file behind, so that ctest does not run an earlier build's cases.
file(REMOVE "${TESTS_FILE}")
set(listing_command ${SUITE_EMULATOR} "${SUITE_PROGRAM}" ${SUITE_EXTRA_ARGS} --list --format terse)
list(JOIN listing_command " " listing_command_text)
execute_process(
  COMMAND ${listing_command}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE listing_status
  TIMEOUT ${DISCOVERY_TIMEOUT})
if(listing_status MATCHES "^[0-9]+$" AND NOT listing_status EQUAL 0)
  fail_discovery("it exited with status ${listing_status}\n${listing}${listing_errors}")
elseif(NOT listing_status STREQUAL "0")
  fail_discovery("${listing_status}\n${listing}${listing_errors}")
endif()

set(run_command ${SUITE_EMULATOR} "${SUITE_PROGRAM}" ${SUITE_EXTRA_ARGS} --exact)
bracket_arguments("${run_command}" run_command)
bracket_arguments("${TEST_PROPERTIES}" properties)
set(script "# Written by golden_discover_cases from the listing of ${SUITE_TARGET}.\n")
# Walked line by line with string(FIND) rather than as a list, so that a case whose name holds a
# semicolon or a bracket stays one case.
while(NOT listing STREQUAL "")
  string(FIND "${listing}" "\n" line_end)
  if(line_end EQUAL -1)
    fail_discovery("the listing does not end with a line feed:\n${listing}")
  endif()
  string(SUBSTRING "${listing}" 0 ${line_end} line)
  math(EXPR rest_start "${line_end} + 1")
  string(SUBSTRING "${listing}" ${rest_start} -1 listing)
  string(REGEX REPLACE "\r$" "" line "${line}")
  if(NOT line MATCHES "^(.+): test$")
    fail_discovery("unexpected line in the listing: `${line}`")
  endif()
  set(case "${CMAKE_MATCH_1}")
  bracket_argument("${TEST_PREFIX}${case}" test_name)
  bracket_argument("${case}" case_argument)
  # A name that starts with `-` would be read as an option.
  if(case MATCHES "^-")
    set(case_argument "-- ${case_argument}")
  endif()
  string(APPEND script "add_test(${test_name}${run_command} ${case_argument})\n")
  if(NOT properties STREQUAL "")
    string(APPEND script "set_tests_properties(${test_name} PROPERTIES${properties})\n")
  endif()
endwhile()
file(WRITE "${TESTS_FILE}" "${script}")
