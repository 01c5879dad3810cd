# golden_unit_tests(<name> SOURCES <files...> LIBRARIES <libs...>)
# One GoogleTest executable whose cases ctest discovers one by one.
function(golden_unit_tests name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT GOLDEN_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest golden_test_main Threads::Threads)
  if(CMAKE_CROSSCOMPILING)
    # Listing the cases means running the program under the emulator: leave that to ctest rather
    # than the build, and allow for the emulator's slow first start.
    set(discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
  else()
    set(discovery DISCOVERY_TIMEOUT 60)
  endif()
  # Parameterised tests are named by their instantiation's name generator alone: a printed
  # parameter would put raw memory, or the same words again, into the ctest name.
  gtest_discover_tests(${name} ${discovery} NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()

# golden_link_statically(<target>)
# On Linux, links the program with every library inside it (C library, C++ and GCC runtimes), so
# that it starts like a small C program: no dynamic loader, no shared objects to map and relocate
# (bench/startup_bench.cpp measures it). The Windows build is static as a whole, see the toolchain
# file. Sanitizer builds keep the shared libraries: the sanitizer runtimes are made for them.
function(golden_link_statically target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT GOLDEN_SANITIZE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# golden_windows_resources(<target> <description>)
# On Windows, embeds in the program the application manifest (cmake/windows/application.manifest:
# long paths, UTF-8 as the ANSI code page, Windows 10 and 11 as the systems it is made for) and a
# version resource that names it with the description given. Nothing elsewhere.
function(golden_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(GOLDEN_RESOURCE_NAME "${target}")
  set(GOLDEN_RESOURCE_DESCRIPTION "${description}")
  set(GOLDEN_RESOURCE_MANIFEST "${PROJECT_SOURCE_DIR}/cmake/windows/application.manifest")
  set(resources "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/windows/resources.rc.in" "${resources}" @ONLY)
  # windres reports no dependencies: the manifest it reads is named here.
  set_source_files_properties("${resources}" PROPERTIES OBJECT_DEPENDS "${GOLDEN_RESOURCE_MANIFEST}")
  target_sources(${target} PRIVATE "${resources}")
endfunction()
