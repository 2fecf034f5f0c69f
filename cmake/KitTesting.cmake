# GoogleTest from Debian's sources, built with this tree's flags (sanitizers, MinGW), and one function
# that registers a test program. Portable test programs are built in both trees, so the core is also
# tested as a 32-bit Windows binary under Wine.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# kit_add_test(<name> SOURCES <files...> [LIBS <targets...>])
# The test runs with the tests' fixtures folder as KIT_FIXTURES and its own build folder as working
# directory; under the MinGW tree CTest starts it through Wine (CMAKE_CROSSCOMPILING_EMULATOR).
function(kit_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBS")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} kit_test_main GTest::gtest)
  target_compile_definitions(${name} PRIVATE KIT_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
