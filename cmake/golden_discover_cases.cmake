# golden_discover_cases(<target>
#                       [PREFIX <prefix>]
#                       [EXTRA_ARGS <arg>...]
#                       [PROPERTIES <name> <value>...]
#                       [DISCOVERY_TIMEOUT <seconds>])
#
# Registers every case of a built suite as a ctest test of its own, so that `ctest -j`,
# `ctest --repeat until-pass:N`, `ctest -R` and dashboards see single cases. After each link of
# <target> the build runs `<target> <extra args> --list --format terse` (through the target's
# CROSSCOMPILING_EMULATOR when it has one) and writes one test per listed case:
#
#   name:    <prefix><case>            (prefix "<target>/" unless given)
#   command: <target> <extra args> --exact <case>
#
# with the given properties set on every test. The tests file is read by ctest through the
# directory's TEST_INCLUDE_FILES, so ctest always sees the cases of the last build; a listing that
# fails or prints a line that is not "<case>: test" fails the build. EXTRA_ARGS reach the listing
# and every run: selection arguments (filters, --skip, --ignored) narrow both, run options
# (--test-threads, --report-time) only affect the runs; --list, --format, -q and --exact are the
# function's own. The listing must finish within DISCOVERY_TIMEOUT seconds (default 60).

set(GOLDEN_WRITE_CASE_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/golden_write_case_tests.cmake")

function(golden_discover_cases target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PREFIX;DISCOVERY_TIMEOUT" "EXTRA_ARGS;PROPERTIES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "golden_discover_cases: unexpected arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT DEFINED ARG_PREFIX)
    set(ARG_PREFIX "${target}/")
  endif()
  if(NOT DEFINED ARG_DISCOVERY_TIMEOUT)
    set(ARG_DISCOVERY_TIMEOUT 60)
  endif()
  list(LENGTH ARG_PROPERTIES property_words)
  math(EXPR odd "${property_words} % 2")
  if(odd)
    message(FATAL_ERROR "golden_discover_cases: PROPERTIES takes pairs of name and value")
  endif()
  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)

  set(file_base "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases")
  set(tests_file "${file_base}_tests.cmake")
  set(include_file "${file_base}_include.cmake")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "SUITE_TARGET=${target}"
            -D "SUITE_PROGRAM=$<TARGET_FILE:${target}>"
            -D "SUITE_EMULATOR=${emulator}"
            -D "SUITE_EXTRA_ARGS=${ARG_EXTRA_ARGS}"
            -D "TEST_PREFIX=${ARG_PREFIX}"
            -D "TEST_PROPERTIES=${ARG_PROPERTIES}"
            -D "DISCOVERY_TIMEOUT=${ARG_DISCOVERY_TIMEOUT}"
            -D "TESTS_FILE=${tests_file}"
            -P "${GOLDEN_WRITE_CASE_TESTS_SCRIPT}"
    VERBATIM)

  # Before the first build there is nothing to include; a test that cannot start says so.
  file(WRITE "${include_file}"
       "if(EXISTS \"${tests_file}\")\n"
       "  include(\"${tests_file}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
