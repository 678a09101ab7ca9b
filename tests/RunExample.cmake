# scripts/run-example as a new user runs it: its standard output must be the
# class module of the example and nothing else, byte for byte what the codewiz
# command writes for it.
#   cmake -DRUN_EXAMPLE=... -DCODEWIZ=... -DEXAMPLE=... -P RunExample.cmake
execute_process(COMMAND "${RUN_EXAMPLE}" OUTPUT_VARIABLE printed ERROR_VARIABLE talk
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/run-example failed (${status}):\n${talk}")
endif()
execute_process(COMMAND "${CODEWIZ}" --from "${EXAMPLE}" --target class ORDER_DESK
                OUTPUT_VARIABLE expected ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "codewiz failed (${status}) on the example")
endif()
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "scripts/run-example printed more or other than the class module:\n"
                      "${printed}")
endif()
