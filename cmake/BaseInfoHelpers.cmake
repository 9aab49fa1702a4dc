# baseinfo_add_test(NAME name SOURCES ... LIBS ... [LABEL label])
# One GoogleTest binary; cases are discovered when ctest runs, not at build time,
# so the build never needs a display. gtest_discover_tests cannot carry lists into
# the test properties, so a test gets one label and one environment variable; the
# folder with the built libraries and the host reaches the tests as BASEINFO_BIN_DIR,
# compiled in.
include(GoogleTest)
# Only the tests need GoogleTest; a build for running alone does without it.
if(BASEINFO_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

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

# baseinfo_require_no_qt(): fails the configuration when any target of the build links a Qt
# target or names a Qt include folder; the Qt-free core calls it after every folder is added.
function(baseinfo_collect_targets dir result)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    baseinfo_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

function(baseinfo_require_no_qt)
  baseinfo_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    set(used)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INCLUDE_DIRECTORIES
                     INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(values ${t} ${property})
      if(values)
        list(APPEND used ${values})
      endif()
    endforeach()
    foreach(value IN LISTS used)
      if(value MATCHES "(^|[/:])[Qq]t[0-9]*(::|/|$)" OR value MATCHES "^Qt6")
        message(FATAL_ERROR "BASEINFO_WITH_QT=OFF, but target ${t} uses ${value}")
      endif()
    endforeach()
  endforeach()
endfunction()
