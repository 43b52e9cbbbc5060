# Helpers that turn the source layout into targets.
#
#   zuno_library(<folder> [DEPS targets...] [CLAIM folder/File.cpp ...] [PCH headers...])
#     One static library zuno_<folder> from app/src/<folder>/*.cpp (globbed), linked to DEPS.
#     CLAIM compiles a file of another folder into this library: low-level pieces that sit in a
#     higher subsystem's folder but are needed further down. A claimed file is left out of its own
#     folder's library. Declare libraries lowest first.
#
#   zuno_test_folder(<folder> [DEPS targets...] [GL])
#     One GoogleTest executable test_<folder> from tests/<folder>/*.cpp, with the shared test main.
#     GL marks suites that need a real X display (run under Xvfb on the xcb platform).

set(ZUNO_SRC ${CMAKE_SOURCE_DIR}/app/src)
set_property(GLOBAL PROPERTY ZUNO_CLAIMED_FILES "")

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

function(zuno_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;CLAIM;PCH" ${ARGN})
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
    if(EXISTS ${path})
      list(APPEND own ${path})
      set_property(GLOBAL APPEND PROPERTY ZUNO_CLAIMED_FILES ${path})
      string(REGEX REPLACE "\\.cpp$" ".h" hdr ${path})
      if(EXISTS ${hdr})
        list(APPEND headers ${hdr})
      endif()
    endif()
  endforeach()
  if(NOT own)
    return()
  endif()
  set(target zuno_${folder})
  add_library(${target} STATIC ${own} ${headers})
  target_include_directories(${target} PUBLIC ${ZUNO_SRC})
  set(deps "")
  foreach(d IN LISTS ARG_DEPS)
    if(TARGET ${d} OR NOT d MATCHES "^zuno_")
      list(APPEND deps ${d})
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${deps})
  zuno_common_settings(${target})
  if(ZUNO_PCH AND ARG_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZUNO_LIBRARIES ${target})
endfunction()

function(zuno_test_folder folder)
  cmake_parse_arguments(ARG "GL" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources} $<TARGET_OBJECTS:zuno_resources>)
  set(deps "")
  foreach(d IN LISTS ARG_DEPS)
    if(TARGET ${d} OR NOT d MATCHES "^zuno_")
      list(APPEND deps ${d})
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE zuno_testsupport ${deps})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  zuno_common_settings(${target})
  target_compile_definitions(${target} PRIVATE
    ZUNO_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZUNO_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_GL)
    set(platform xcb)
  else()
    set(platform offscreen)
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${folder}" ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endfunction()
