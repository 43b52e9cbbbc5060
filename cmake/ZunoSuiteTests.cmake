# Run by CTest (not by the configure step): lists the GoogleTest suites of one test program and adds
# one CTest test per suite, named after it. The list is kept in TESTS_FILE and made again only when
# the program is newer. Suites named in PER_CASE get one test per case instead ("Suite.Case"); suites
# named in SERIAL run while no other test does (they send real input to the shared X display, which
# any other test's window could take).

cmake_policy(VERSION 3.25)

function(zuno_add_suite_tests)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "EXECUTABLE;TESTS_FILE;LABEL;WORKING_DIRECTORY;PER_CASE;SERIAL;ENVIRONMENT" "")
  get_filename_component(program_name "${ARG_EXECUTABLE}" NAME)
  if(NOT EXISTS "${ARG_EXECUTABLE}")
    add_test(${program_name}_NOT_BUILT ${program_name}_NOT_BUILT)
    return()
  endif()
  if(EXISTS "${ARG_TESTS_FILE}" AND "${ARG_TESTS_FILE}" IS_NEWER_THAN "${ARG_EXECUTABLE}"
     AND "${ARG_TESTS_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
    include("${ARG_TESTS_FILE}")
    return()
  endif()

  execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program_name} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
  endif()

  # "Suite.\n  Case\n" lines; parameterised and typed suites add "  # GetParam() = ..." comments.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(entries "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "^[^/]*/" "" plain "${suite}")
      string(REGEX REPLACE "/[0-9]+$" "" plain "${plain}")
      if(NOT plain IN_LIST ARG_PER_CASE AND NOT suite IN_LIST ARG_PER_CASE)
        list(APPEND entries "${suite}|${suite}.*")
        set(suite "")
      endif()
    elseif(suite AND line MATCHES "^  +([^ ].*)$")
      list(APPEND entries "${suite}.${CMAKE_MATCH_1}|${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()

  set(script "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 filter)
    string(REGEX REPLACE "\\..*$" "" entry_suite "${name}")
    set(serial "")
    if(entry_suite IN_LIST ARG_SERIAL)
      set(serial "  RUN_SERIAL TRUE\n")
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES\n"
      "  LABELS [==[${ARG_LABEL}]==]\n"
      "  WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]\n"
      "${serial}"
      "  ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n")
  endforeach()
  file(WRITE "${ARG_TESTS_FILE}" "${script}")
  include("${ARG_TESTS_FILE}")
endfunction()
