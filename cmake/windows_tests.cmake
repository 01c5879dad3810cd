# Tests of the Windows build: GoogleTest built from source for the target, and, when cross-built
# here, every test program run under Wine.

set(GOLDEN_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest sources, built for the Windows target (no prebuilt package exists for it)")
# With its matchers (gmock), which some tests use.
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${GOLDEN_GOOGLETEST_SOURCE_DIR}" googletest EXCLUDE_FROM_ALL SYSTEM)

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # Debian keeps the 64-bit loader out of PATH; calling it directly avoids the 32-bit wrapper.
  find_program(GOLDEN_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
  # Quiet Wine with a prefix of the build's own, unless the caller chose otherwise. The first
  # start creates the prefix, which takes a while.
  set(GOLDEN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh.in" "${CMAKE_BINARY_DIR}/run_under_wine.sh"
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE
                 @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_BINARY_DIR}/run_under_wine.sh")
  # For the tests that drive Wine from the Linux side (e2e/wine_interrupt_test.sh).
  set(GOLDEN_WINE_RUNNER "${CMAKE_BINARY_DIR}/run_under_wine.sh")
endif()
