# A GoogleTest program under wine, which ends by terminating itself
# (WineTestMain.cpp), exits with 1 when a test fails and with 0 when all pass.
#
#   cmake "-DRUN=wine-run;--win64;--prefix;DIR" -DPROGRAM=... -P WineTestMainExit.cmake

# filter, then the exit status and a line that the output holds
set(cases
  "*.Fails" 1 "[  FAILED  ] WineTestMainCheck.Fails"
  "*.Passes" 0 "[  PASSED  ] 1 test."
  "*" 1 "[  FAILED  ] 1 test, listed below:")
while(cases)
  list(POP_FRONT cases filter status line)
  execute_process(COMMAND ${RUN} ${PROGRAM} --gtest_filter=${filter}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(FIND "${output}" "${line}" found)
  if(NOT result STREQUAL status OR found EQUAL -1)
    message(FATAL_ERROR "--gtest_filter=${filter}: exit status ${result}, expected ${status} "
                        "with \"${line}\"; the output:\n${output}")
  endif()
endwhile()
