# Runs PROGRAM with ARGS (separated by '|', since a ';' would be split on the way in; the unknown
# option by default) and checks that it exits with status EXPECTED and, when STDERR is given, that
# its standard error matches that regular expression.
if(NOT DEFINED ARGS)
  set(ARGS "--headless|--no-such-option")
endif()
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args} RESULT_VARIABLE status OUTPUT_QUIET
                ERROR_VARIABLE err INPUT_FILE /dev/null)
if(NOT status EQUAL EXPECTED)
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED}; standard error:\n${err}")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "standard error does not match '${STDERR}':\n${err}")
endif()
