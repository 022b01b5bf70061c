# A program in its own directory: NAME.cpp holds its form table and handlers (NAME_program,
# shared by the window and the tests), main.cpp opens the window, NAME_test.cpp tests it on the
# headless host. SUMMARY is its one line in Spanish, as the launcher and `ejercicios --list`
# show it; programs/ builds the registry of programs from it.
function(forms_add_program name summary)
  if(summary STREQUAL "" OR summary MATCHES "[\"\\\n\t]")
    message(FATAL_ERROR "forms_add_program(${name}): the summary must be one plain line")
  endif()
  set_property(GLOBAL PROPERTY FORMS_SUMMARY_${name} "${summary}")

  add_library(${name}_program STATIC ${name}.cpp)
  target_link_libraries(${name}_program PUBLIC forms_model)
  target_include_directories(${name}_program PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_program forms_qt)

  add_executable(${name}_test ${name}_test.cpp)
  target_link_libraries(${name}_test PRIVATE ${name}_program forms_headless GTest::gtest_main)
  gtest_discover_tests(${name}_test NO_PRETTY_VALUES)
endfunction()

# A Qt Test on the Qt host, offscreen: forms_add_qt_test(NAME SOURCE [LIBRARIES...]).
function(forms_add_qt_test name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} forms_qt Qt6::Widgets Qt6::Test)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The summary a program gave forms_add_program.
function(forms_program_summary name out)
  get_property(summary GLOBAL PROPERTY FORMS_SUMMARY_${name})
  set(${out} "${summary}" PARENT_SCOPE)
endfunction()

# The version and the copyright line of LICENSE, for each command's --version (forms/version.hpp).
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE FORMS_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.hpp.in
               ${PROJECT_BINARY_DIR}/generated/version/forms/version.hpp @ONLY)
add_library(forms_version INTERFACE)
target_include_directories(forms_version INTERFACE ${PROJECT_BINARY_DIR}/generated/version)
