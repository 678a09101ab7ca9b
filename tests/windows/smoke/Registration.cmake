# Registers the smoke DLL with regsvr32, checks the type library's
# registration with cscript, unregisters it and checks again: wine's own
# 64- or 32-bit programs, as the server's tests will use them.
#   cmake -DWINE_RUN=<wine-run and its options> -DBITS=64|32 -DDLL=<path>
#         -DSCRIPT=<TypeLibraryRegistration.vbs> -P Registration.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable WINE_RUN BITS DLL SCRIPT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "Registration.cmake: ${variable} is not set")
  endif()
endforeach()

# Windows programs take Unix paths through drive Z:; a path that starts with
# a slash reads as a switch to regsvr32 and cscript.
set(dll "Z:${DLL}")
set(script "Z:${SCRIPT}")

function(run)
  execute_process(COMMAND ${WINE_RUN} --win${BITS} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(STRIP "${output}" output)
  message(STATUS "${ARGN}: exit ${status}: ${output}${errors}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "'${ARGN}' exited with ${status}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect_registration expected)
  run(cscript //nologo ${script} win${BITS})
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "cscript printed '${output}', not '${expected}'")
  endif()
endfunction()

expect_registration("^not registered$")
run(regsvr32 /s ${dll})
expect_registration("^registered: .*[\\/]codewiz_smoke\\.dll$")
run(regsvr32 /u /s ${dll})
expect_registration("^not registered$")
