# Registers (ACTION register) or unregisters (ACTION unregister) an
# in-process server with wine's regsvr32 of the build's bitness and, when
# SCRIPT is given, lets it check the outcome: SCRIPT, run by cscript with the
# argument "registered" or "unregistered", prints PASS when the registry and
# CreateObject agree.
#   cmake -DWINE_RUN=<wine-run and its options> -DBITS=64|32 -DACTION=register|unregister
#         -DDLL=<path> [-DSCRIPT=<vbs>] -P FakeRegistration.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable WINE_RUN BITS ACTION DLL)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "FakeRegistration.cmake: ${variable} is not set")
  endif()
endforeach()

# The output goes to files, not pipes: the prefix's services, started by the
# program, outlive it and would hold a pipe open until they end.
function(run)
  get_filename_component(dll_name ${DLL} NAME_WE)
  set(log ${CMAKE_CURRENT_BINARY_DIR}/${dll_name}-${ACTION})
  execute_process(COMMAND ${WINE_RUN} --win${BITS} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_FILE ${log}.out ERROR_FILE ${log}.err)
  file(READ ${log}.out output)
  file(READ ${log}.err errors)
  string(REPLACE
 "\r" "" output "${output}")
  string(STRIP "${output}" output)
  message(STATUS "${ARGN}: exit ${status}: ${output}${errors}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' exited with ${status}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# A path that starts with a slash reads as a switch to regsvr32 and cscript.
if(ACTION STREQUAL "register")
  run(regsvr32 /s Z:${DLL})
  set(expected registered)
elseif(ACTION STREQUAL "unregister")
  run(regsvr32 /u /s Z:${DLL})
  set(expected unregistered)
else()
  message(FATAL_ERROR "FakeRegistration.cmake: ACTION is '${ACTION}', not register or unregister")
endif()

if(DEFINED SCRIPT)
  run(cscript //nologo Z:${SCRIPT} ${expected} Z:${DLL})
  string(FIND "${output}" "\n" last_break REVERSE)
math(EXPR last_line_start "${last_break} + 1")
string(SUBSTRING "${output}" ${last_line_start} -1 last_line)
  if(NOT last_line STREQUAL "PASS")
    message(FATAL_ERROR "${SCRIPT} found the fake not ${expected}")
  endif()
endif()
