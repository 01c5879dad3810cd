# Test of golden_write_case_tests.cmake (cmake -P, POSIX shell needed): a stand-in suite lists
# cases whose names hold every character that means something in the CMake language; the ctest
# file written from that listing must give each test exactly the name and arguments meant.
# Input (-D): WORK_DIR, a directory of the test's own.

cmake_minimum_required(VERSION 3.25)
set(helper "${CMAKE_CURRENT_LIST_DIR}/golden_write_case_tests.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(expect_equal what actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${what}:\n--- got\n${actual}\n--- expected\n${expected}")
  endif()
endfunction()

# The stand-in suite: prints EMULATED and its arguments to args.txt and the listing to standard output; the
# listing comes from listing.txt, the exit status from status.txt.
set(suite "${WORK_DIR}/suite.sh")
file(WRITE "${suite}" [=[#!/bin/sh
here=$(dirname "$0")
{ printf '%s' "$EMULATED"; printf '<%s>' "$@"; } > "$here/args.txt"
cat "$here/listing.txt"
echo "complaint on standard error" >&2
exit $(cat "$here/status.txt")
]=])
file(CHMOD "${suite}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# discover(<listing> <exit status> [<emulator>...])
function(discover listing status)
  file(WRITE "${WORK_DIR}/listing.txt" "${listing}")
  file(WRITE "${WORK_DIR}/status.txt" "${status}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -D SUITE_TARGET=suite -D "SUITE_PROGRAM=${suite}" -D "SUITE_EMULATOR=${ARGN}"
            -D "SUITE_EXTRA_ARGS=--skip;a b" -D "TEST_PREFIX=p/" -D "TEST_PROPERTIES=TIMEOUT;5;LABELS;x y"
            -D DISCOVERY_TIMEOUT=30 -D "TESTS_FILE=${WORK_DIR}/tests.cmake" -P "${helper}"
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  set(result "${result}" PARENT_SCOPE)
  # The message comes wrapped; compared with single blanks.
  string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# ctest's commands are not scriptable; these stand-ins record each call's arguments one by one.
set(recorded "")
function(add_test)
  string(APPEND recorded "add_test")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND recorded " <${ARGV${i}}>")
  endforeach()
  set(recorded "${recorded}\n" PARENT_SCOPE)
endfunction()
function(set_tests_properties)
  string(APPEND recorded "set_tests_properties")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    string(APPEND recorded " <${ARGV${i}}>")
  endforeach()
  set(recorded "${recorded}\n" PARENT_SCOPE)
endfunction()

# 1. Awkward names become one test each, named and run exactly.
discover([==[plain: test
with space and "quote": test
semi;colon [bracket] ${not_a_variable} \back: test
ends]]: test
x]=]y]==: test
-dash: test
colon: test: test
]==] 0)
expect_equal("listing result" "${result}" "0")
file(READ "${WORK_DIR}/args.txt" arguments)
expect_equal("listing arguments" "${arguments}" "<--skip><a b><--list><--format><terse>")
include("${WORK_DIR}/tests.cmake")
set(p "${suite}> <--skip> <a b> <--exact>")
expect_equal("tests" "${recorded}" "\
add_test <p/plain> <${p} <plain>
set_tests_properties <p/plain> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
add_test <p/with space and \"quote\"> <${p} <with space and \"quote\">
set_tests_properties <p/with space and \"quote\"> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
add_test <p/semi;colon [bracket] \${not_a_variable} \\back> <${p} <semi;colon [bracket] \${not_a_variable} \\back>
set_tests_properties <p/semi;colon [bracket] \${not_a_variable} \\back> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
add_test <p/ends]]> <${p} <ends]]>
set_tests_properties <p/ends]]> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
add_test <p/x]=]y]==> <${p} <x]=]y]==>
set_tests_properties <p/x]=]y]==> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
add_test <p/-dash> <${p} <--> <-dash>
set_tests_properties <p/-dash> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
add_test <p/colon: test> <${p} <colon: test>
set_tests_properties <p/colon: test> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
")

# 2. A listing that fails, or that holds a line other than "{name}: test", fails with a message
# that says why, and leaves no tests file behind.
discover("a: test\n" 3)
expect_equal("failed listing result" "${result}" "1")
if(NOT errors MATCHES "cannot list the cases of suite: it exited with status 3 a: test complaint on standard error ")
  message(SEND_ERROR "failed listing message: ${errors}")
endif()
if(EXISTS "${WORK_DIR}/tests.cmake")
  message(SEND_ERROR "a failed listing left the tests file of the listing before")
endif()

discover("a: test\nwarning: something\n" 0)
expect_equal("strange listing result" "${result}" "1")
if(NOT errors MATCHES "unexpected line in the listing: `warning: something`")
  message(SEND_ERROR "strange listing message: ${errors}")
endif()

# 3. Through an emulator: the listing runs under it, and so does every test.
discover("a: test\n" 0 env EMULATED=yes)
expect_equal("emulated listing result" "${result}" "0")
file(READ "${WORK_DIR}/args.txt" arguments)
expect_equal("emulated listing arguments" "${arguments}" "yes<--skip><a b><--list><--format><terse>")
set(recorded "")
include("${WORK_DIR}/tests.cmake")
expect_equal("emulated tests" "${recorded}" "\
add_test <p/a> <env> <EMULATED=yes> <${p} <a>
set_tests_properties <p/a> <PROPERTIES> <TIMEOUT> <5> <LABELS> <x y>
")
