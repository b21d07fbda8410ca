# Sanitizer and fuzzing builds. Every target of the project, the service and its tests alike, is
# compiled with the sanitizers named here, so the whole suite runs under them:
#   -DMORVANE_SANITIZE="address;undefined"   memory errors, leaks and undefined behaviour
#   -DMORVANE_SANITIZE=thread                data races (run the concurrency tests with it)
# A report is fatal: undefined behaviour stops the program instead of printing and going on, so
# no test can pass over one. (ThreadSanitizer reports fail the run through TSAN_OPTIONS, see
# scripts/test-sanitizers.sh.)
#
# -DMORVANE_FUZZ=ON (clang only) adds the libFuzzer coverage instrumentation to every target and
# builds the fuzz targets of fuzz/; combine it with MORVANE_SANITIZE="address;undefined".
set(MORVANE_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined, or thread")
option(MORVANE_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)

if(MORVANE_SANITIZE)
  if("thread" IN_LIST MORVANE_SANITIZE AND "address" IN_LIST MORVANE_SANITIZE)
    message(FATAL_ERROR "MORVANE_SANITIZE: thread cannot be combined with address")
  endif()
  list(JOIN MORVANE_SANITIZE "," sanitizers)
  add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitizers})
  if("undefined" IN_LIST MORVANE_SANITIZE)
    add_compile_options(-fno-sanitize-recover=all)
  endif()
endif()

if(MORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MORVANE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
