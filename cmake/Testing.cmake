# GoogleTest for the test programs, and how each program's tests reach ctest.
#
# A native build uses Debian's GoogleTest and lists every test case for ctest. A cross build
# compiles GoogleTest from the sources Debian ships for the target and runs each test program
# once, whole, through the emulator (wine): one start per program instead of one per case.
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  set(TESS_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
  add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/googletest ${CMAKE_BINARY_DIR}/googletest)
else()
  find_package(GTest REQUIRED)
endif()

function(tess_discover_tests target)
  if(CMAKE_CROSSCOMPILING)
    cmake_parse_arguments(PARSE_ARGV 1 _tess "" "DISCOVERY_TIMEOUT" "PROPERTIES")
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 1500 ${_tess_PROPERTIES})
  else()
    gtest_discover_tests(${target} ${ARGN})
  endif()
endfunction()
