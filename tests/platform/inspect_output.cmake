# Runs TOOL with ARGS (a ;-list) and compares its standard output with the
# file EXPECTED byte for byte.
execute_process(COMMAND ${TOOL} ${ARGS} OUTPUT_VARIABLE output RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} ${ARGS} ended with ${rc}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${output}")
endif()
