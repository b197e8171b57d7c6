# Runs `mimozabs-inspect region PICTURE` and checks its output against
# EXPECTED (a file), or, with REFUSAL set, checks that it exits 1 and prints
# that message on standard error.
execute_process(COMMAND ${TOOL} region ${PICTURE}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(DEFINED REFUSAL)
  if(NOT code EQUAL 1 OR NOT err STREQUAL "${REFUSAL}\n" OR NOT out STREQUAL "")
    message(FATAL_ERROR "expected refusal '${REFUSAL}', got exit ${code}, stderr '${err}', stdout '${out}'")
  endif()
else()
  file(READ ${EXPECTED} expected)
  if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "exit ${code}, stderr '${err}', output differs:\n${out}")
  endif()
endif()
