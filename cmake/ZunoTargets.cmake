# Helpers that turn the source layout into targets.
#
#   zuno_library(<folder> [DEPS targets...] [CLAIM folder/File.cpp ...] [PCH headers...])
#     One static library zuno_<folder> from app/src/<folder>/*.cpp (globbed), linked to DEPS.
#     CLAIM compiles a file of another folder into this library: low-level pieces that sit in a
#     higher subsystem's folder but are needed further down. A claimed file is left out of its own
#     folder's library, and its header counts as one of this library's headers for the include
#     layering check. A header-only file is claimed by its .h path. Declare libraries lowest first. A folder without sources yet is registered
#     all the same, so users may name it in DEPS before it has code.
#
#   zuno_test_folder(<folder> [DEPS targets...] [GL] [PER_CASE suites...])
#     One GoogleTest executable test_<folder> from tests/<folder>/*.cpp, with the shared test main,
#     and one CTest test per GoogleTest suite (named after the suite, labelled <folder>).
#     GL marks suites that need a real X display (run under Xvfb on the xcb platform).
#     PER_CASE names suites whose cases each need a process of their own (say why at the call).
#
#   zuno_check_folders(<root> <kind>)
#     Fails configuration when a folder below <root> was registered by no zuno_library or
#     zuno_test_folder line.
#
# The checks here stop configuration with a message naming the CMake line to mend: a DEPS name that
# is not a target, a CLAIM of a missing file, an unregistered folder.

set(ZUNO_SRC ${CMAKE_SOURCE_DIR}/app/src)
set_property(GLOBAL PROPERTY ZUNO_CLAIMED_FILES "")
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

# Checks the DEPS of a zuno_library or zuno_test_folder call and returns in out_var the ones to link.
# A zuno_ name must be a library registered above (possibly one without sources yet, which is
# left out); anything else must be a target (an imported package target such as Qt5::Widgets).
function(zuno_resolve_deps caller out_var)
  get_property(registered GLOBAL PROPERTY ZUNO_REGISTERED_LIBRARIES)
  set(deps "")
  foreach(d IN LISTS ARGN)
    if(d MATCHES "^zuno_(.+)$")
      if(NOT CMAKE_MATCH_1 IN_LIST registered)
        message(FATAL_ERROR "${caller}: DEPS names '${d}', which is not a library declared above it. "
                "Is it misspelt, or declared below its user? Libraries are declared lowest first in "
                "app/CMakeLists.txt.")
      endif()
      if(TARGET ${d})
        list(APPEND deps ${d})
      endif()
    elseif(TARGET ${d})
      list(APPEND deps ${d})
    else()
      message(FATAL_ERROR "${caller}: DEPS names '${d}', which is not a target. Is it misspelt, or is "
              "its package missing from cmake/ZunoDependencies.cmake?")
    endif()
  endforeach()
  set(${out_var} ${deps} PARENT_SCOPE)
endfunction()

# Records for the include layering check which folders a folder's code may include: the zuno_ names
# of its DEPS (the check follows them transitively), and the files it claims.
function(zuno_record_layer kind folder)
  set(uses "")
  foreach(d IN LISTS ARGN)
    if(d MATCHES "^zuno_(.+)$")
      list(APPEND uses ${CMAKE_MATCH_1})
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
  cmake_parse_arguments(ARG "" "" "DEPS;CLAIM;PCH" ${ARGN})
  set(caller "zuno_library(${folder})")
  get_property(registered GLOBAL PROPERTY ZUNO_REGISTERED_LIBRARIES)
  zuno_register(library ${folder} deps ${ARG_DEPS})

  file(GLOB sources CONFIGURE_DEPENDS ${ZUNO_SRC}/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${ZUNO_SRC}/${folder}/*.h)
  get_property(claimed GLOBAL PROPERTY ZUNO_CLAIMED_FILES)
  set(own "")
  foreach(f IN LISTS sources)
    if(NOT f IN_LIST claimed)
      list(APPEND own ${f})
    endif()
  endforeach()
  foreach(c IN LISTS ARG_CLAIM)
    set(path ${ZUNO_SRC}/${c})
    if(NOT c MATCHES "^([^/]+)/[^/]+\\.(cpp|h)$")
      message(FATAL_ERROR "${caller}: CLAIM '${c}' is not a folder/File.cpp (or header-only File.h) "
              "path below app/src.")
    endif()
    if(CMAKE_MATCH_1 IN_LIST registered)
      message(FATAL_ERROR "${caller}: CLAIM '${c}' comes after zuno_library(${CMAKE_MATCH_1}) already "
              "compiled it; only a lower library may claim a higher folder's file.")
    endif()
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "${caller}: CLAIM '${c}' names a file that does not exist "
              "(app/src/${c}). Mend or remove the CLAIM in app/CMakeLists.txt.")
    endif()
    if(path IN_LIST claimed)
      message(FATAL_ERROR "${caller}: CLAIM '${c}' is already claimed by a lower library.")
    endif()
    set_property(GLOBAL APPEND PROPERTY ZUNO_CLAIMED_FILES ${path})
    set_property(GLOBAL APPEND PROPERTY ZUNO_LAYER_LINES "claim ${c}: ${folder}")
    if(c MATCHES "\\.h$")
      list(APPEND headers ${path})
      continue()
    endif()
    list(APPEND own ${path})
    string(REGEX REPLACE "\\.cpp$" ".h" hdr ${path})
    if(EXISTS ${hdr})
      list(APPEND headers ${hdr})
    endif()
  endforeach()
  if(NOT own)
    return()
  endif()
  set(target zuno_${folder})
  add_library(${target} STATIC ${own} ${headers})
  target_include_directories(${target} PUBLIC ${ZUNO_SRC})
  target_link_libraries(${target} PUBLIC ${deps})
  zuno_common_settings(${target})
  if(ZUNO_PCH AND ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZUNO_LIBRARIES ${target})
endfunction()

# Sanitizer and run-time settings of every test process. The source and build folders reach the tests
# here, at run time, so that no compile command names the clone it was built in.
function(zuno_test_environment out_var platform)
  set(${out_var}
    "QT_QPA_PLATFORM=${platform}"
    "ZUNO_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "ZUNO_TEST_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/leaks.supp:print_suppressions=0"
    # Mesa's software rasteriser draws in the calling thread and keeps no shader cache: ctest runs
    # the processes side by side anyway, and no test depends on what an earlier run compiled.
    "LP_NUM_THREADS=0"
    "MESA_SHADER_CACHE_DISABLE=true"
    PARENT_SCOPE)
endfunction()

function(zuno_test_folder folder)
  cmake_parse_arguments(ARG "GL" "" "DEPS;PER_CASE" ${ARGN})
  zuno_register(tests ${folder} deps ${ARG_DEPS})

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources} $<TARGET_OBJECTS:zuno_resources>)
  target_link_libraries(${target} PRIVATE zuno_testsupport ${deps})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zuno_common_settings(${target})
  if(ARG_GL)
    set(platform xcb)
  else()
    set(platform offscreen)
  endif()
  zuno_test_environment(environment ${platform})

  # The suites are listed when CTest runs (the program must exist by then), one test per suite:
  # each process pays Qt's start-up, the sanitizer runtime and often a GL context, so one per case
  # would cost several times the run itself.
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  string(CONCAT content
    "include([==[${CMAKE_SOURCE_DIR}/cmake/ZunoSuiteTests.cmake]==])\n"
    "zuno_add_suite_tests(\n"
    "  EXECUTABLE [==[$<TARGET_FILE:${target}>]==]\n"
    "  TESTS_FILE [==[${tests_file}]==]\n"
    "  LABEL [==[${folder}]==]\n"
    "  WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "  PER_CASE [==[${ARG_PER_CASE}]==]\n"
    "  ENVIRONMENT [==[${environment}]==])\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

function(zuno_check_folders root kind)
  if(kind STREQUAL "library")
    get_property(registered GLOBAL PROPERTY ZUNO_REGISTERED_LIBRARIES)
    set(line "zuno_library(<folder> ...) line in app/CMakeLists.txt")
  else()
    get_property(registered GLOBAL PROPERTY ZUNO_REGISTERED_TESTS)
    list(APPEND registered ${ARGN})
    set(line "zuno_test_folder(<folder> ...) line in tests/CMakeLists.txt")
  endif()
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${root} CONFIGURE_DEPENDS ${root}/*)
  set(unregistered "")
  foreach(e IN LISTS entries)
    if(IS_DIRECTORY ${root}/${e} AND NOT e IN_LIST registered)
      list(APPEND unregistered ${e})
    endif()
  endforeach()
  if(unregistered)
    file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR} ${root})
    list(JOIN unregistered ", " names)
    message(FATAL_ERROR "${where}/ has folders no CMake line builds: ${names}. Their files would be "
            "left out of the build silently; add a ${line}, or remove the folder.")
  endif()
endfunction()

# Writes what the include layering check (tools/check_include_layers.py) reads: for each library and
# test folder the folders it depends on, and the claimed files. Derived from the DEPS and CLAIM lines,
# so the check and the link graph cannot disagree.
function(zuno_write_layers file)
  get_property(lines GLOBAL PROPERTY ZUNO_LAYER_LINES)
  list(JOIN lines "\n" text)
  file(GENERATE OUTPUT ${file} CONTENT "${text}\n")
endfunction()
