# Runs one program under the emulator and passes only when it exits with 0
# and one line of its output ends with the expected text (a crash after the
# line has been printed still fails).
#   cmake -DEMULATOR=... -DPROGRAM=... -DEXPECTED=<regular expression> -P expect_output.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${rc}\n${err}")
endif()
if(NOT out MATCHES "${EXPECTED}\r?\n")
  message(FATAL_ERROR "no line ends with: ${EXPECTED}")
endif()
