# The WebAssembly build: the same tree configured with Debian's emscripten into build/wasm, in a
# mode (FORMS_WASM) that builds only what runs in a page: the value layer, the model, the
# programs, the headless host and the web host's protocol side, and the modules made of them.
# `cmake --build build` builds it too; its modules for the page land in build/site/.
#
# On the native side (included from the top CMakeLists.txt): the ExternalProject. On the
# WebAssembly side: forms_add_module() and the flags every module is built with.

# emscripten runs its JavaScript tools (acorn) with node, which finds Debian's node modules only
# on NODE_PATH.
set(FORMS_NODE_PATH "/usr/share/nodejs:/usr/lib/nodejs")

if(NOT FORMS_WASM)
  # Beside the sanitizer build too: its page tests load the site's module.
  option(FORMS_WASM_BUILD "Build the WebAssembly modules with emscripten (build/wasm, build/site)"
         ON)
  if(NOT FORMS_WASM_BUILD)
    return()
  endif()
  find_program(FORMS_EMXX em++)
  if(NOT FORMS_EMXX)
    message(FATAL_ERROR "em++ not found: install emscripten (tools/setup.sh lists it), "
                        "or configure with -DFORMS_WASM_BUILD=OFF")
  endif()
  find_program(FORMS_NODE NAMES node nodejs REQUIRED)
  find_file(FORMS_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
            PATHS /usr/share/emscripten/cmake/Modules/Platform /usr/lib/emscripten/cmake/Modules/Platform
            NO_DEFAULT_PATH REQUIRED)

  set(FORMS_WASM_DIR ${PROJECT_BINARY_DIR}/wasm)
  set(FORMS_SITE_DIR ${PROJECT_BINARY_DIR}/site)
  # Where the native tests find the modules built for node.
  set(FORMS_WASM_BIN ${FORMS_WASM_DIR}/bin)
  # The sub-build itself, added last (forms_wasm_build() at the end of the top CMakeLists.txt),
  # once the native targets it waits for exist.
  macro(forms_wasm_build)
    include(ExternalProject)
    string(REPLACE ";" "$<SEMICOLON>" only "${FORMS_ONLY}")
    # Of the tool directories, only reliability/ makes modules (its replayers for node).
    set(wasm_tools "")
    if("reliability" IN_LIST FORMS_TOOLS)
      set(wasm_tools reliability)
    endif()
    ExternalProject_Add(forms_wasm
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${FORMS_WASM_DIR}
      CMAKE_GENERATOR ${CMAKE_GENERATOR}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${FORMS_EMSCRIPTEN_TOOLCHAIN}
                 -DCMAKE_BUILD_TYPE=Release
                 # Not the flags a package build puts in the environment (-g, ELF hardening):
                 # those are the native build's. No path of the tree stays in a module.
                 -DCMAKE_CXX_FLAGS=-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                 -DCMAKE_EXE_LINKER_FLAGS=
                 -DFORMS_UPPER_CASE_TABLE=${FORMS_UPPER_CASE_TABLE}
                 -DFORMS_SITE_DIR=${FORMS_SITE_DIR}
                 -DFORMS_ONLY=${only}
                 -DFORMS_WASM_TOOLS=${wasm_tools}
                 -DFORMS_WERROR=${FORMS_WERROR}
      # The sources are this tree's: the sub-build's own dependency scan decides what to rebuild.
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      DEPENDS forms_upper_case_table)
  endmacro()
  return()
endif()

# The WebAssembly side.
# nlohmann-json, header-only, for the web host on both sides: the toolchain searches the
# emscripten sysroot alone, so Debian's headers are copied in, those alone (the rest of
# /usr/include is the native system's).
find_path(FORMS_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${FORMS_NLOHMANN_JSON_INCLUDE}/nlohmann DESTINATION ${PROJECT_BINARY_DIR}/nlohmann_json)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE
                           ${PROJECT_BINARY_DIR}/nlohmann_json)

# Exceptions carry the run-time errors, as on the desktop.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${FORMS_NODE_PATH})
set(CMAKE_EXECUTABLE_SUFFIX .js)

# forms_add_module(NAME SOURCES... [LIBRARIES libs...] [LINK_OPTIONS opts...] [SITE] [NODE]
#                  [EXPORT_NAME factory])
# A module in one classic script with its .wasm embedded (SINGLE_FILE: a page from file:// and
# node 20 cannot fetch a separate .wasm from a file path). SITE puts it in build/site/NAME.js
# for the page, as a factory (MODULARIZE, EXPORT_NAME, default createForms); NODE builds a
# program that node runs as it stands, with the files of the machine (NODERAWFS), for tests.
function(forms_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SITE;NODE" "EXPORT_NAME" "SOURCES;LIBRARIES;LINK_OPTIONS")
  add_executable(${name} ${arg_SOURCES} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_link_options(${name} PRIVATE -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 ${arg_LINK_OPTIONS})
  if(arg_SITE)
    if(NOT arg_EXPORT_NAME)
      set(arg_EXPORT_NAME createForms)
    endif()
    target_link_options(${name} PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=${arg_EXPORT_NAME}
                        -sENVIRONMENT=web,worker,node)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FORMS_SITE_DIR})
  endif()
  if(arg_NODE)
    target_link_options(${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
  endif()
endfunction()
