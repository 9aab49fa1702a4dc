# baseinfo_add_test(NAME name SOURCES ... LIBS ... [LABEL label])
# One GoogleTest binary; cases are discovered when ctest runs, not at build time,
# so the build never needs a display. gtest_discover_tests cannot carry lists into
# the test properties, so a test gets one label and one environment variable; the
# folder with the built libraries and the host reaches the tests as BASEINFO_BIN_DIR,
# compiled in.
include(GoogleTest)
find_package(GTest REQUIRED)

function(baseinfo_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABEL AND T_LABELS)
    list(GET T_LABELS 0 T_LABEL)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE BASEINFO_BIN_DIR="${BASEINFO_BIN_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABEL)
    list(APPEND properties LABELS "${T_LABEL}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()
