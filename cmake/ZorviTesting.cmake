# Test binaries (Linux hosts and the mingw cross builds; an MSVC build makes only the program): one
# native GoogleTest binary per subsystem (CTest, each test listed), and one Windows GoogleTest
# binary per subsystem and width, run whole under Wine (scripts/wine-run.sh runs either width).
enable_testing()

if(MINGW)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(ZORVI_GTEST_LIBS gtest gmock)
  set(ZORVI_GTEST_MAIN gtest_main)
elseif(NOT WIN32)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  set(ZORVI_GTEST_LIBS GTest::gtest GTest::gmock)
  set(ZORVI_GTEST_MAIN GTest::gtest_main)
endif()

# zorvi_native_test(<name> SOURCES ... LIBS ...): built and run on the host only.
function(zorvi_native_test name)
  if(WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ZORVI_GTEST_LIBS} ${ZORVI_GTEST_MAIN} zorvi_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# zorvi_wine_test(<name> SOURCES ... LIBS ...): built by both Windows presets and run under Wine as
# one CTest entry each (gtest prints every case), so code that is wrong only at 32 bits fails too.
function(zorvi_wine_test name)
  if(NOT MINGW)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${ZORVI_GTEST_LIBS} ${ZORVI_GTEST_MAIN} zorvi_warnings)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh $<TARGET_FILE:${name}>)
  # wine-run.sh exits 77 for a 32-bit program on a kernel that cannot run one (scripts/ia32.sh);
  # scripts/vm32.sh runs the suites labelled so in a virtual machine there.
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 LABELS windows_suite)
endfunction()
