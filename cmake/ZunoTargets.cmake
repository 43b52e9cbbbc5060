# Helpers that turn the source layout into targets. A library is a folder of app/src: its files are
# the files of that folder and of its sub-folders that are not libraries of their own. No file is
# compiled into any other library.
#
#   zuno_library(<folder> [MODULE] [DEPS targets...] [PCH headers...])
#     Declares the static library zuno_<folder> ("/" as "_", e.g. zuno_carton_engine for
#     carton/engine), linked to DEPS; with MODULE a loadable module that no library links (a plug-in
#     opened at run time). Declare libraries lowest first; a library may name in DEPS only
#     libraries declared above it. A folder without sources yet is registered all the same, so users
#     may name it in DEPS before it has code.
#
#   zuno_add_libraries()
#     Creates the declared libraries, after the last zuno_library line (a folder's files are known
#     only once every sub-folder library is declared). Fails configuration naming every source file
#     of app/src that lies in no library's folder.
#
#   zuno_forbid_widgets(<folder>)
#     The library of folder and every library it depends on may neither link Qt Widgets (through
#     any target of their link closure, imported ones included) nor include a header of Qt's
#     QtWidgets folder; the layering test checks both.
#
#   zuno_forbid_qt(<folder>)
#     The library of folder and every library it depends on may neither link any Qt target nor
#     include a Qt header; the layering test checks both.
#
#   zuno_test_folder(<folder> [DEPS targets...] [GL] [ALONE suites...] [PER_CASE suites...]
#                    [SERIAL suites...])
#     One GoogleTest executable test_<folder> from tests/<folder> (and its sub-folders that are no
#     test folders of their own), with the shared test main, and its CTest tests (labelled
#     <folder>): the suites run in batches of a few suites per process (cmake/ZunoSuiteTests.cmake),
#     but those named in ALONE, which run for seconds, get a test each, named after the suite. GL
#     marks suites that need a real X display (run under Xvfb on the xcb platform). PER_CASE names
#     suites whose cases each need a process of their own (say why at the call); SERIAL names suites
#     that run while no other test runs (real input to the shared X display). Test folders mirror
#     the library folders.
#
#   zuno_add_test_folders(<root> [extra folders...])
#     Creates the declared test executables; fails naming every test source below root that lies in
#     no test folder (the extra folders, e.g. support, are built by lines of their own).
#
# The checks here stop configuration with a message naming the CMake line or the file to mend: a DEPS
# name that is not a target or is declared below its user, a source file in no library.

set(ZUNO_SRC ${CMAKE_SOURCE_DIR}/app/src)
set_property(GLOBAL PROPERTY ZUNO_REGISTERED_LIBRARIES "")
set_property(GLOBAL PROPERTY ZUNO_REGISTERED_TESTS "")
set_property(GLOBAL PROPERTY ZUNO_LAYER_LINES "")

set(ZUNO_WARNINGS -Wall -Wextra)

function(zuno_common_settings target)
  target_compile_options(${target} PRIVATE ${ZUNO_WARNINGS})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS QT_DEPRECATED_WARNINGS
                                               QT_DISABLE_DEPRECATED_BEFORE=0x050F00
                                               CL_HPP_TARGET_OPENCL_VERSION=120
                                               CL_HPP_MINIMUM_OPENCL_VERSION=120)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
                        AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/app/forms)
  if(ZUNO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# The test build compiles the test and benchmark programs' own sources with ZUNO_TEST_CODE_FLAGS
# after its usual flags (the asan preset: -Og, GCC's level for debugging builds: their units, each
# a batch of test files full of assertion macros, made over half the cold build at -O1 and take half
# as long at -Og). The program's libraries and programs keep the build type's flags.
set(ZUNO_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags of the test and benchmark programs' own sources")
function(zuno_test_code_settings target)
  if(ZUNO_BUILD_TESTS AND ZUNO_TEST_CODE_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${ZUNO_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${flags})
  endif()
endfunction()

# Checks the DEPS of a zuno_library or zuno_test_folder call and returns in out_var the ones to link.
# A zuno_ name must be a library registered above (possibly one without sources yet, which is
# left out); anything else must be a target (an imported package target such as Qt5::Widgets).
function(zuno_resolve_deps caller out_var)
  get_property(registered GLOBAL PROPERTY ZUNO_REGISTERED_LIBRARIES)
  set(deps "")
  foreach(d IN LISTS ARGN)
    if(d MATCHES "^zuno_(.+)$")
      set(known "")
      foreach(r IN LISTS registered)
        string(REPLACE "/" "_" r_name "${r}")
        list(APPEND known ${r_name})
      endforeach()
      if(NOT CMAKE_MATCH_1 IN_LIST known)
        message(FATAL_ERROR "${caller}: DEPS names '${d}', which is not a library declared above it. "
                "Is it misspelt, or declared below its user? Libraries are declared lowest first in "
                "app/CMakeLists.txt.")
      endif()
      list(APPEND deps ${d})
    elseif(TARGET ${d})
      list(APPEND deps ${d})
    else()
      message(FATAL_ERROR "${caller}: DEPS names '${d}', which is not a target. Is it misspelt, or is "
              "its package missing from cmake/ZunoDependencies.cmake?")
    endif()
  endforeach()
  set(${out_var} ${deps} PARENT_SCOPE)
endfunction()

# Records for the include layering check which folders a folder's code may include: the folders of
# the zuno_ names of its DEPS (the check follows them transitively).
function(zuno_record_layer kind folder)
  get_property(registered GLOBAL PROPERTY ZUNO_REGISTERED_LIBRARIES)
  set(uses "")
  foreach(d IN LISTS ARGN)
    if(d MATCHES "^zuno_(.+)$")
      foreach(r IN LISTS registered)
        string(REPLACE "/" "_" r_name "${r}")
        if(r_name STREQUAL CMAKE_MATCH_1)
          list(APPEND uses ${r})
        endif()
      endforeach()
    endif()
  endforeach()
  list(JOIN uses " " uses)
  set_property(GLOBAL APPEND PROPERTY ZUNO_LAYER_LINES "${kind} ${folder}: ${uses}")
endfunction()

# Registers a library or test folder (kind "library" or "tests"): refuses a second declaration,
# checks its DEPS (the ones to link come back in out_var) and records it for the layering check.
function(zuno_register kind folder out_var)
  if(kind STREQUAL "library")
    set(caller "zuno_library(${folder})")
    set(property ZUNO_REGISTERED_LIBRARIES)
  else()
    set(caller "zuno_test_folder(${folder})")
    set(property ZUNO_REGISTERED_TESTS)
  endif()
  get_property(registered GLOBAL PROPERTY ${property})
  if(folder IN_LIST registered)
    message(FATAL_ERROR "${caller} is declared twice.")
  endif()
  zuno_resolve_deps("${caller}" deps ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ${property} ${folder})
  zuno_record_layer(${kind} ${folder} ${ARGN})
  set(${out_var} ${deps} PARENT_SCOPE)
endfunction()

function(zuno_library folder)
  cmake_parse_arguments(ARG "MODULE;STATIC" "" "DEPS;PCH" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zuno_library(${folder}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  zuno_register(library ${folder} deps ${ARG_DEPS})
  set_property(GLOBAL PROPERTY ZUNO_LIBRARY_MODULE_${folder} ${ARG_MODULE})
  set_property(GLOBAL PROPERTY ZUNO_LIBRARY_STATIC_${folder} ${ARG_STATIC})
  set_property(GLOBAL PROPERTY ZUNO_LIBRARY_DEPS_${folder} "${deps}")
  set_property(GLOBAL PROPERTY ZUNO_LIBRARY_PCH_${folder} "${ARG_PCH}")
endfunction()

# The registered folder (of the given property's list) that owns path: the longest folder of the
# list that path lies in, or "" when none does.
function(zuno_owner_folder property root path out_var)
  get_property(folders GLOBAL PROPERTY ${property})
  file(RELATIVE_PATH relative ${root} ${path})
  set(best "")
  string(LENGTH "" best_length)
  foreach(f IN LISTS folders)
    string(LENGTH "${f}" length)
    if(relative MATCHES "^${f}/" AND length GREATER best_length)
      set(best ${f})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out_var} "${best}" PARENT_SCOPE)
endfunction()

# The files below root/folder that belong to folder itself (not to a registered sub-folder).
function(zuno_own_files property root folder patterns out_var)
  set(globs "")
  foreach(p IN LISTS patterns)
    list(APPEND globs ${root}/${folder}/${p})
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${globs})
  set(own "")
  foreach(f IN LISTS found)
    zuno_owner_folder(${property} ${root} ${f} owner)
    if(owner STREQUAL folder)
      list(APPEND own ${f})
    endif()
  endforeach()
  list(SORT own)
  set(${out_var} "${own}" PARENT_SCOPE)
endfunction()

# Fails naming the source files below root that lie in no registered folder.
function(zuno_check_orphans property root patterns line)
  set(globs "")
  foreach(p IN LISTS patterns)
    list(APPEND globs ${root}/${p})
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${globs})
  set(orphans "")
  foreach(f IN LISTS found)
    zuno_owner_folder(${property} ${root} ${f} owner)
    if(owner STREQUAL "")
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${f})
      list(APPEND orphans ${shown})
    endif()
  endforeach()
  if(orphans)
    list(JOIN orphans ", " names)
    message(FATAL_ERROR "These files lie in no folder that a CMake line builds: ${names}. They would be "
            "left out of the build silently: move each into a library's folder, or add a ${line}.")
  endif()
endfunction()

function(zuno_target_name prefix folder out_var)
  string(REPLACE "/" "_" name "${folder}")
  set(${out_var} ${prefix}${name} PARENT_SCOPE)
endfunction()

function(zuno_add_libraries)
  zuno_check_orphans(ZUNO_REGISTERED_LIBRARIES ${ZUNO_SRC} "*.cpp;*.h"
                     "zuno_library(<folder> ...) line in app/CMakeLists.txt")
  get_property(folders GLOBAL PROPERTY ZUNO_REGISTERED_LIBRARIES)
  foreach(folder IN LISTS folders)
    zuno_own_files(ZUNO_REGISTERED_LIBRARIES ${ZUNO_SRC} ${folder} "*.cpp;*.h" files)
    set(sources ${files})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    get_property(deps GLOBAL PROPERTY ZUNO_LIBRARY_DEPS_${folder})
    get_property(pch GLOBAL PROPERTY ZUNO_LIBRARY_PCH_${folder})
    set(linked "")
    foreach(d IN LISTS deps)
      if(TARGET ${d})
        list(APPEND linked ${d})
      endif()
    endforeach()
    zuno_target_name(zuno_ ${folder} target)
    get_property(module GLOBAL PROPERTY ZUNO_LIBRARY_MODULE_${folder})
    get_property(always_static GLOBAL PROPERTY ZUNO_LIBRARY_STATIC_${folder})
    if(module)
      add_library(${target} MODULE ${files})
    elseif(ZUNO_SHARED_LIBRARIES AND NOT always_static)
      add_library(${target} SHARED ${files})
    else()
      add_library(${target} STATIC ${files})
      if(ZUNO_SHARED_LIBRARIES)
        # Linked into shared libraries and plug-ins.
        set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      endif()
    endif()
    target_include_directories(${target} PUBLIC ${ZUNO_SRC})
    target_link_libraries(${target} PUBLIC ${linked})
    zuno_common_settings(${target})
    if(ZUNO_PCH AND pch)
      target_precompile_headers(${target} PRIVATE ${pch})
    endif()
    if(NOT module)
      set_property(GLOBAL APPEND PROPERTY ZUNO_LIBRARIES ${target})
    endif()
  endforeach()
endfunction()

function(zuno_forbid_widgets folder)
  set_property(GLOBAL APPEND PROPERTY ZUNO_LAYER_LINES "nowidgets ${folder}:")
endfunction()

function(zuno_forbid_qt folder)
  set_property(GLOBAL APPEND PROPERTY ZUNO_LAYER_LINES "noqt ${folder}:")
endfunction()

# Sanitizer and run-time settings of every test process. The source and build folders reach the tests
# here, at run time, so that no compile command names the clone it was built in.
# The environment of a CTest test: the platform, the folders, the leak check's suppressions (those of
# the shared test main unless another file is named: programs that make their own application object
# use fuzz/lsan.supp) and Mesa's settings.
function(zuno_test_environment out_var platform)
  set(suppressions ${CMAKE_SOURCE_DIR}/tests/support/leaks.supp)
  if(ARGC GREATER 2)
    set(suppressions ${ARGV2})
  endif()
  set(${out_var}
    "QT_QPA_PLATFORM=${platform}"
    "ZUNO_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "ZUNO_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0"
    # Mesa's software rasteriser draws in the calling thread: ctest runs the processes side by side
    # anyway. Its compiled shaders are kept in the build tree, so the GL suites compile each program
    # once per build rather than once per process (the cache is keyed on the source and the driver,
    # so what a test draws never depends on an earlier run).
    "LP_NUM_THREADS=0"
    "MESA_SHADER_CACHE_DISABLE=false"
    "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache"
    # pocl keeps its built OpenCL kernels there too (each test's own cache folder would be empty, so
    # every process that makes a lighting rig would build the rig's program again).
    "POCL_CACHE_DIR=${CMAKE_BINARY_DIR}/pocl-cache"
    PARENT_SCOPE)
endfunction()

function(zuno_test_folder folder)
  cmake_parse_arguments(ARG "GL" "" "DEPS;ALONE;PER_CASE;SERIAL" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zuno_test_folder(${folder}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  zuno_register(tests ${folder} deps ${ARG_DEPS})
  set_property(GLOBAL PROPERTY ZUNO_TEST_DEPS_${folder} "${deps}")
  set_property(GLOBAL PROPERTY ZUNO_TEST_GL_${folder} ${ARG_GL})
  set_property(GLOBAL PROPERTY ZUNO_TEST_PER_CASE_${folder} "${ARG_PER_CASE}")
  set_property(GLOBAL PROPERTY ZUNO_TEST_SERIAL_${folder} "${ARG_SERIAL}")
  set_property(GLOBAL PROPERTY ZUNO_TEST_ALONE_${folder} "${ARG_ALONE}")
endfunction()

function(zuno_add_test_folders root)
  get_property(folders GLOBAL PROPERTY ZUNO_REGISTERED_TESTS)
  # The extra folders (built by lines of their own) count as registered for the orphan check only.
  set_property(GLOBAL PROPERTY ZUNO_TEST_FOLDERS_CHECKED ${folders} ${ARGN})
  zuno_check_orphans(ZUNO_TEST_FOLDERS_CHECKED ${root} "*.cpp;*.h"
                     "zuno_test_folder(<folder> ...) line in tests/CMakeLists.txt")
  foreach(folder IN LISTS folders)
    zuno_own_files(ZUNO_TEST_FOLDERS_CHECKED ${root} ${folder} "*.cpp" sources)
    if(NOT sources)
      continue()
    endif()
    get_property(deps GLOBAL PROPERTY ZUNO_TEST_DEPS_${folder})
    get_property(gl GLOBAL PROPERTY ZUNO_TEST_GL_${folder})
    get_property(per_case GLOBAL PROPERTY ZUNO_TEST_PER_CASE_${folder})
    get_property(serial GLOBAL PROPERTY ZUNO_TEST_SERIAL_${folder})
    get_property(alone GLOBAL PROPERTY ZUNO_TEST_ALONE_${folder})
    set(linked "")
    foreach(d IN LISTS deps)
      if(TARGET ${d})
        list(APPEND linked ${d})
      endif()
    endforeach()
    zuno_target_name(test_ ${folder} target)
    add_executable(${target} ${sources} $<TARGET_OBJECTS:zuno_resources>)
    target_link_libraries(${target} PRIVATE zuno_testsupport ${linked})
    target_include_directories(${target} PRIVATE ${root})
    zuno_common_settings(${target})
    zuno_test_code_settings(${target})
    if(gl)
      set(platform xcb)
    else()
      set(platform offscreen)
    endif()
    zuno_test_environment(environment ${platform})

    # The suites are listed when CTest runs (the program must exist by then).
    set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    string(CONCAT content
      "include([==[${CMAKE_SOURCE_DIR}/cmake/ZunoSuiteTests.cmake]==])\n"
      "zuno_add_suite_tests(\n"
      "  EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
      "  TESTS_FILE [==[${tests_file}]==]\n"
      "  LABEL [==[${folder}]==]\n"
      "  WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
      "  PER_CASE [==[${per_case}]==]\n"
      "  SERIAL [==[${serial}]==]\n"
      "  ALONE [==[${alone}]==]\n"
      "  ENVIRONMENT [==[${environment}]==])\n")
    file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  endforeach()
endfunction()

# Writes, for the layering test, the link closure of every library: each target's direct link items
# and, for every imported target met on the way, its interface link libraries (Qt5::OpenGL, for one,
# brings Qt5::Widgets in). Generator expressions around a name are taken off.
function(zuno_write_link_closure file)
  get_property(libraries GLOBAL PROPERTY ZUNO_LIBRARIES)
  set(todo ${libraries})
  set(seen "")
  set(lines "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    get_target_property(type ${t} TYPE)
    set(links "")
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    set(names "")
    foreach(l IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l MATCHES "^\\$<" OR l STREQUAL "")
        continue()
      endif()
      list(APPEND names ${l})
      if(TARGET ${l} AND NOT l IN_LIST seen)
        list(APPEND todo ${l})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    list(JOIN names " " joined)
    list(APPEND lines "${t}: ${joined}")
  endwhile()
  list(JOIN lines "\n" text)
  file(WRITE ${file} "${text}\n")
endfunction()

# Writes what the include layering check (tools/check_include_layers.py) reads: for each library and
# test folder the folders it depends on (derived from the DEPS lines, so the check and the link graph
# cannot disagree), the folders below which no widgets may be used, and Qt's QtWidgets header folder.
function(zuno_write_layers file)
  get_property(lines GLOBAL PROPERTY ZUNO_LAYER_LINES)
  foreach(dir IN LISTS Qt5Widgets_INCLUDE_DIRS)
    if(dir MATCHES "/QtWidgets$")
      list(APPEND lines "qtwidgets ${dir}:")
    endif()
  endforeach()
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${file} CONTENT "${text}\n")
endfunction()
