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

# A path that starts with a slash reads as a switch to regsvr32.
function(register dll)
  execute_process(COMMAND ${WINE_RUN} --win${BITS} --prefix ${PREFIX} regsvr32 /s Z:${dll}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(status ${status} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

foreach(dll IN LISTS DLLS)
  register(${dll})
  if(NOT status EQUAL 0)
    # Under heavy load wine's regsvr32 has once exited with 1 and said
    # nothing, for a DLL that registers at every other run: it is tried once
    # more, and a DLL that cannot register fails both times.
    message(STATUS "regsvr32 ${dll} exited with ${status}: ${output}; trying once more")
    register(${dll})
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "regsvr32 ${dll} exited with ${status}: ${output}")
  endif()
  message(STATUS "registered ${dll}")
endforeach()
