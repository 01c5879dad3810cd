# Optional instrumented builds. Both are off by default and change nothing when off.
#
# GOLDEN_SANITIZE: sanitizers for every target, as -fsanitize takes them ("address,undefined",
# "thread"). Undefined behaviour stops the program instead of being reported and passed over, so a
# finding fails its test.
#
# GOLDEN_FUZZ: builds the libFuzzer targets in fuzz/ (clang only). Every library is compiled with
# fuzzer coverage and AddressSanitizer + UndefinedBehaviorSanitizer, so the fuzzers see the branches
# inside the code under test and a memory fault anywhere is a finding.
set(GOLDEN_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread (empty: none)")
option(GOLDEN_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(GOLDEN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GOLDEN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(NOT GOLDEN_SANITIZE)
    set(GOLDEN_SANITIZE "address,undefined")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(GOLDEN_SANITIZE)
  add_compile_options(-fsanitize=${GOLDEN_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${GOLDEN_SANITIZE})
  if(GOLDEN_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=all)
    add_link_options(-fno-sanitize-recover=all)
  endif()
endif()
