# Runs one VBScript test under wine's cscript: writes the script to run into
# WORK_DIR (constants from DEFINES, the check library, the test) and fails
# unless cscript exits with 0 and PASS is the last line of its output. wine's
# cscript exits with 0 and without a word when a script stops on an error, so
# the exit status alone proves nothing.
#   cmake -DWINE_RUN=<wine-run and its options> -DBITS=64|32 -DLIBRARY=<Checks.vbs>
#         -DSCRIPT=<test.vbs> -DWORK_DIR=<dir> [-DDEFINES=NAME=VALUE;...] -P RunScript.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable WINE_RUN BITS LIBRARY SCRIPT WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RunScript.cmake: ${variable} is not set")
  endif()
endforeach()

get_filename_component(name ${SCRIPT} NAME)
set(combined ${WORK_DIR}/${name})
set(text "Option Explicit\r\n")
foreach(definition IN LISTS DEFINES)
  string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" matched "${definition}")
  if(NOT matched)
    message(FATAL_ERROR "RunScript.cmake: '${definition}' is not NAME=VALUE")
  endif()
  string(REPLACE "\"" "\"\"" value "${CMAKE_MATCH_2}")
  string(APPEND text "Const ${CMAKE_MATCH_1} = \"${value}\"\r\n")
endforeach()
foreach(part ${LIBRARY} ${SCRIPT})
  file(READ ${part} content)
  string(APPEND text "' ---- ${part}\r\n${content}\r\n")
endforeach()
file(WRITE ${combined} "${text}")

# Windows programs take Unix paths through drive Z:. The output goes to
# files, not pipes: the prefix's services, started by cscript, outlive it
# and would hold a pipe open until they end.
execute_process(COMMAND ${WINE_RUN} --win${BITS} cscript //nologo Z:${combined}
                RESULT_VARIABLE status OUTPUT_FILE ${combined}.out ERROR_FILE ${combined}.err)
file(READ ${combined}.out output)
file(READ ${combined}.err errors)

string(REPLACE "\r" "" output "${output}")
string(STRIP "${output}" output)
message("${output}")
if(errors)
  message("${errors}")
endif()
string(FIND "${output}" "\n" last_break REVERSE)
math(EXPR last_line_start "${last_break} + 1")
string(SUBSTRING "${output}" ${last_line_start} -1 last_line)
if(NOT status EQUAL 0 OR NOT last_line STREQUAL "PASS")
  message(FATAL_ERROR "${combined}: cscript exited with ${status}, and the last line of its "
                      "output is '${last_line}', not PASS")
endif()
