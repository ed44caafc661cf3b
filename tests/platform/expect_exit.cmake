# Runs PROGRAM with an unknown option and checks its exit status is EXPECTED.
execute_process(COMMAND ${PROGRAM} --headless --no-such-option RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL EXPECTED)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED}")
endif()
