# Writes the seed corpora afresh for the seed runs of the test build:
#   cmake -DWRITER=<zuno_fuzz_seeds> -DFOLDER=<folder> -P WriteSeedCorpora.cmake
file(REMOVE_RECURSE "${FOLDER}")
execute_process(COMMAND "${WRITER}" "${FOLDER}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${WRITER} failed (${result})")
endif()
