# scripts/run-example as a new user runs it: its standard output must be the
# class module of the example and nothing else, byte for byte what the codewiz
# command writes for it; then cmake --install of what it built.
#   cmake -DRUN_EXAMPLE=... -DCODEWIZ=... -DEXAMPLE=... -DINSTALL_DIR=... -P RunExample.cmake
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

# Right after it, the install that the README shows: the command, its manual
# page, the documents and the licence.
cmake_path(GET RUN_EXAMPLE PARENT_PATH scripts_dir)
cmake_path(GET scripts_dir PARENT_PATH source_dir)
file(REMOVE_RECURSE ${INSTALL_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install build/command --prefix ${INSTALL_DIR}
                WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE installed ERROR_VARIABLE installed
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install build/command failed after scripts/run-example (${status}):\n"
                      "${installed}")
endif()
foreach(file bin/codewiz share/man/man1/codewiz.1.gz share/doc/codewiz/README.md
             share/doc/codewiz/LICENSE share/doc/codewiz/docs/command.md
             share/doc/codewiz/examples/order_desk.pks)
  if(NOT EXISTS ${INSTALL_DIR}/${file})
    message(FATAL_ERROR "cmake --install build/command installed no ${file}")
  endif()
endforeach()
execute_process(COMMAND ${INSTALL_DIR}/bin/codewiz --version OUTPUT_VARIABLE version
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "^codewiz ")
  message(FATAL_ERROR "the installed codewiz --version exits with ${status}: ${version}")
endif()
file(REMOVE_RECURSE ${INSTALL_DIR})
