# Generates with codewiz from each describe file that the server wrote
# (DescribePackage.vbs) and compares, byte for byte, with the text that the
# server gave for the same operation: for each line of DIR/manifest.txt, the
# file of the server's text, the package, and codewiz's options, tab-separated.
#   cmake -DCODEWIZ=<codewiz> -DDIR=<dir> -P CompareWithCodewiz.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable CODEWIZ DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CompareWithCodewiz.cmake: ${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS ${CODEWIZ})
  message(FATAL_ERROR "${CODEWIZ} is missing: build the native preset first "
                      "(scripts/run-tests does)")
endif()

file(STRINGS ${DIR}/manifest.txt lines)
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "${DIR}/manifest.txt lists nothing")
endif()
set(failures 0)
foreach(line IN LISTS lines)
  string(REPLACE "\r" "" line "${line}")
  string(REPLACE "\t" ";" fields "${line}")
  list(POP_FRONT fields expected_file package)
  string(JOIN " " command codewiz ${fields} ${package})
  # Through a file, which keeps every byte of the text as it is.
  execute_process(COMMAND ${CODEWIZ} --from ${DIR}/${package}.json ${fields} ${package}
                  RESULT_VARIABLE status OUTPUT_FILE ${DIR}/${expected_file}.codewiz
                  ERROR_VARIABLE errors)
  file(READ ${DIR}/${expected_file}.codewiz generated)
  file(READ ${DIR}/${expected_file} expected)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${command} exited with ${status}: ${errors}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT generated STREQUAL expected)
    message(SEND_ERROR "${command} differs from the server's text: compare "
                       "${DIR}/${expected_file} with ${DIR}/${expected_file}.codewiz")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
message("${count} texts compared, ${failures} differ")
