# A program in its own directory: NAME.cpp holds its form table and handlers (NAME_program,
# shared by the window and the tests), main.cpp opens the window, NAME_test.cpp tests it on the
# headless host. SUMMARY is its one line in Spanish, as the launcher and `ejercicios --list`
# show it; programs/ builds the registry of programs from it. NAME_EN and SUMMARY_EN are its
# name and summary in English, the untranslated defaults of its menu entry and of the AppStream
# file (where the Spanish ones are the translation); the window itself stays Spanish.
function(forms_add_program name summary)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "NAME_EN;SUMMARY_EN" "")
  foreach(line summary arg_NAME_EN arg_SUMMARY_EN)
    if("${${line}}" STREQUAL "" OR "${${line}}" MATCHES "[\"\\\n\t<>&]")
      message(FATAL_ERROR "forms_add_program(${name} SUMMARY NAME_EN ... SUMMARY_EN ...): "
                          "each must be one plain line")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY FORMS_SUMMARY_${name} "${summary}")
  set_property(GLOBAL PROPERTY FORMS_NAME_EN_${name} "${arg_NAME_EN}")
  set_property(GLOBAL PROPERTY FORMS_SUMMARY_EN_${name} "${arg_SUMMARY_EN}")

  add_library(${name}_program STATIC ${name}.cpp)
  target_link_libraries(${name}_program PUBLIC forms_model)
  target_include_directories(${name}_program PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  # The WebAssembly build has the handlers alone.
  if(FORMS_WASM)
    return()
  endif()

  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_program forms_qt)
  # Its icon, which the Qt host gives its window (:/forms/icon/), and packaging/ installs.
  forms_program_number(${name} number color)
  forms_icon(${name}_icon ${PROJECT_BINARY_DIR}/icons/${name} ${name} number ${color} ${number})
  forms_icon_resources(${name} ${name}_icon_files ${name}_icon /forms/icon)

  add_executable(${name}_test ${name}_test.cpp)
  target_link_libraries(${name}_test PRIVATE ${name}_program forms_headless GTest::gtest_main)
  gtest_discover_tests(${name}_test NO_PRETTY_VALUES)
endfunction()

# A Qt Test on the Qt host, offscreen: forms_add_qt_test(NAME SOURCE [LIBRARIES...]).
function(forms_add_qt_test name source)
  if(FORMS_WASM)
    return()
  endif()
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

# Its English name and summary.
function(forms_program_english name out_name out_summary)
  get_property(english GLOBAL PROPERTY FORMS_NAME_EN_${name})
  set(${out_name} "${english}" PARENT_SCOPE)
  get_property(english GLOBAL PROPERTY FORMS_SUMMARY_EN_${name})
  set(${out_summary} "${english}" PARENT_SCOPE)
endfunction()

# The version and the copyright line of LICENSE, for each command's --version (forms/version.hpp).
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE FORMS_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.hpp.in
               ${PROJECT_BINARY_DIR}/generated/version/forms/version.hpp @ONLY)
add_library(forms_version INTERFACE)
target_include_directories(forms_version INTERFACE ${PROJECT_BINARY_DIR}/generated/version)

# Icons: one colour a program, in the order of FORMS_PROGRAMS, starting over after the eighth;
# its number in white on it. forms_icons (tools/icons.cpp) draws each once, the digits as
# paths of the face below, and writes it as icon.svg and SIZE.png for each of FORMS_ICON_SIZES.
set(FORMS_ICON_COLORS "#c62828" "#e65100" "#827717" "#2e7d32" "#00695c" "#1565c0" "#4527a0"
    "#ad1457")
set(FORMS_ICON_SIZES 16 24 32 48 64 128 256)
# The sizes a window's icon and the launcher's list show, as raw pixels too (SIZE.argb;
# tools/icons.cpp).
set(FORMS_WINDOW_ICON_SIZES 16 24 32 48 64)
if(NOT FORMS_WASM)
  find_file(FORMS_ICON_FACE LiberationSans-Bold.ttf PATHS /usr/share/fonts/truetype/liberation2
            NO_DEFAULT_PATH REQUIRED)
  add_executable(forms_icons ${PROJECT_SOURCE_DIR}/tools/icons.cpp)
  target_link_libraries(forms_icons PRIVATE Qt6::Gui)
endif()
# forms_icon(TARGET DIR TITLE number COLOR TEXT | tiles COLOR...): the icon's files in DIR,
# made by TARGET.
function(forms_icon target dir title)
  set(outputs ${dir}/icon.svg)
  foreach(size IN LISTS FORMS_ICON_SIZES)
    list(APPEND outputs ${dir}/${size}.png)
  endforeach()
  foreach(size IN LISTS FORMS_WINDOW_ICON_SIZES)
    list(APPEND outputs ${dir}/${size}.argb)
  endforeach()
  add_custom_command(OUTPUT ${outputs}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND forms_icons ${FORMS_ICON_FACE} ${dir} ${title} ${ARGN}
                     DEPENDS forms_icons VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set_target_properties(${target} PROPERTIES FORMS_ICON_DIR ${dir})
endfunction()

# A program's number (from 1, its place in FORMS_PROGRAMS) and its colour.
function(forms_program_number name out_number out_color)
  list(FIND FORMS_PROGRAMS ${name} index)
  math(EXPR number "${index} + 1")
  list(LENGTH FORMS_ICON_COLORS count)
  math(EXPR color_index "${index} % ${count}")
  list(GET FORMS_ICON_COLORS ${color_index} color)
  set(${out_number} ${number} PARENT_SCOPE)
  set(${out_color} ${color} PARENT_SCOPE)
endfunction()

# The icon ICON_TARGET draws (forms_icon) in the sizes a window shows, as raw pixels: resources
# of TARGET under PREFIX (PREFIX/16.argb, ...; what forms::qt::icon_from reads), uncompressed,
# so that nothing is inflated or decoded at start.
function(forms_icon_resources target resource icon_target prefix)
  get_target_property(dir ${icon_target} FORMS_ICON_DIR)
  set(files "")
  foreach(size IN LISTS FORMS_WINDOW_ICON_SIZES)
    list(APPEND files ${dir}/${size}.argb)
  endforeach()
  forms_add_resources(${target} ${resource} DEPENDS ${icon_target} PREFIX ${prefix} BASE ${dir}
                      FILES ${files} OPTIONS --no-compress)
endfunction()

# qt_add_resources(TARGET RESOURCE PREFIX P [BASE B] FILES ... [OPTIONS rcc's...]) whose files
# other targets make, named by DEPENDS.
# For a library Qt compiles the resources in object libraries of their own, which the
# library's own dependencies do not reach; and a file made by a rule of another directory is
# only a plain file to the Makefile generators, so those targets must be made first.
function(forms_add_resources target resource)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PREFIX;BASE" "DEPENDS;FILES;OPTIONS")
  set(where PREFIX ${arg_PREFIX})
  if(arg_BASE)
    list(APPEND where BASE ${arg_BASE})
  endif()
  if(arg_OPTIONS)
    list(APPEND where OPTIONS ${arg_OPTIONS})
  endif()
  qt_add_resources(${target} ${resource} ${where} FILES ${arg_FILES} OUTPUT_TARGETS made)
  if(arg_DEPENDS)
    foreach(dependent IN LISTS made ITEMS ${target})
      add_dependencies(${dependent} ${arg_DEPENDS})
    endforeach()
  endif()
endfunction()
