# Makes the wine prefix PREFIX anew and registers each of DLLS in it with
# regsvr32 of the build's bitness.
#   cmake -DWINE_RUN=<scripts/wine-run> -DPREFIX=<dir> -DBITS=64|32 [-DDLLS=<dll;...>]
#         -P PreparePrefix.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable WINE_RUN PREFIX BITS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "PreparePrefix.cmake: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${WINE_RUN} --prefix ${PREFIX} --fresh RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "making the wine prefix ${PREFIX} failed (${status})")
endif()

foreach(dll IN LISTS DLLS)
  # A path that starts with a slash reads as a switch to regsvr32.
  execute_process(COMMAND ${WINE_RUN} --win${BITS} --prefix ${PREFIX} regsvr32 /s Z:${dll}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "regsvr32 ${dll} exited with ${status}: ${output}")
  endif()
  message(STATUS "registered ${dll}")
endforeach()
