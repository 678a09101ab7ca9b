# Makes the Debian package with cpack, unpacks it into a throwaway root
# (dpkg -x) and runs the installed command on the installed example: its text
# must be the build's, byte for byte.
#
#   cmake -DCPACK=... -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DCODEWIZ=... -P DebianPackage.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  cmake_parse_arguments(PARSE_ARGV 0 run "" "OUTPUT;ERROR" "COMMAND")
  execute_process(COMMAND ${run_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${run_COMMAND}: exit status ${status}\n${out}${err}")
  endif()
  if(run_OUTPUT)
    set(${run_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
  if(run_ERROR)
    set(${run_ERROR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
run(COMMAND dpkg --print-architecture OUTPUT architecture)
string(STRIP "${architecture}" architecture)
set(deb ${WORK_DIR}/codewiz_${VERSION}_${architecture}.deb)
if(NOT EXISTS ${deb})
  message(FATAL_ERROR "cpack made no ${deb}")
endif()

# Found by dpkg-shlibdeps: the C and C++ runtime, with their versions.
run(COMMAND dpkg-deb --field ${deb} Depends OUTPUT depends)
if(NOT depends MATCHES "libc6 \\(>= [0-9.]+\\)" OR NOT depends MATCHES "libstdc\\+\\+6 \\(>= [0-9.]+\\)")
  message(FATAL_ERROR "Depends of ${deb} lacks libc6 or libstdc++6 with a version: ${depends}")
endif()

set(root ${WORK_DIR}/root)
run(COMMAND dpkg -x ${deb} ${root})
set(doc ${root}/usr/share/doc/codewiz)
foreach(file IN ITEMS ${root}/usr/bin/codewiz ${doc}/README.md ${doc}/examples/order_desk.json)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the package has no ${file}")
  endif()
endforeach()

set(arguments --from ${doc}/examples/order_desk.json --target class --strict ORDER_DESK)
run(COMMAND ${root}/usr/bin/codewiz ${arguments} OUTPUT installed ERROR installed_err)
run(COMMAND ${CODEWIZ} ${arguments} OUTPUT built)
if(NOT installed STREQUAL built OR NOT installed_err STREQUAL "")
  message(FATAL_ERROR "the installed codewiz writes another text than the build's:\n"
                      "${installed_err}${installed}")
endif()
run(COMMAND ${root}/usr/bin/codewiz --version OUTPUT version)
if(NOT version STREQUAL "codewiz (Tessim Code Wizard) ${VERSION}\n")
  message(FATAL_ERROR "the installed codewiz --version says: ${version}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
