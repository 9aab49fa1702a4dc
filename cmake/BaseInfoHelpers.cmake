# baseinfo_add_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest binary; cases are discovered when ctest runs, not at build time,
# so the build never needs a display.
include(GoogleTest)
find_package(GTest REQUIRED)

function(baseinfo_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A list of labels must reach the test properties as one value.
  string(REPLACE ";" "\\;" labels "${T_LABELS}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen;BASEINFO_BIN_DIR=${BASEINFO_BIN_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
