# golden_unit_tests(<name> SOURCES <files...> LIBRARIES <libs...>)
# One GoogleTest executable whose cases ctest discovers one by one.
function(golden_unit_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT GOLDEN_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main Threads::Threads)
  if(CMAKE_CROSSCOMPILING)
    # Listing the cases means running the program under the emulator: leave that to ctest rather
    # than the build, and allow for the emulator's slow first start.
    set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
  else()
    set(discovery DISCOVERY_TIMEOUT 60)
  endif()
  gtest_discover_tests(${name} ${discovery} PROPERTIES TIMEOUT 300)
endfunction()
