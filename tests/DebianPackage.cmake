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

# Depends, as dpkg-shlibdeps finds it: with a version, the package of each
# shared library that the command needs (libc6, libstdc++6 and so on).
run(COMMAND dpkg-deb --field ${deb} Depends OUTPUT depends)
run(COMMAND objdump -p ${CODEWIZ} OUTPUT dynamic)
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "objdump shows no shared library that ${CODEWIZ} needs")
endif()
foreach(entry IN LISTS needed)
  string(REGEX REPLACE "NEEDED +" "" library "${entry}")
  run(COMMAND dpkg -S "*/${library}" OUTPUT owners)
  string(REGEX MATCH "(^|\n)([^:\n]+):${architecture}: " _ "${owners}")
  set(package "${CMAKE_MATCH_2}")
  string(STRIP "${depends}" entries)
  string(REPLACE ", " ";" entries "${entries}")
  set(versioned FALSE)
  foreach(dependency IN LISTS entries)
    string(FIND "${dependency}" "${package} (>= " at)
    if(at EQUAL 0)
      set(versioned TRUE)
    endif()
  endforeach()
  if(package STREQUAL "" OR NOT versioned)
    message(FATAL_ERROR "Depends of ${deb} names no version of ${package}, the package of "
                        "${library}: ${depends}")
  endif()
endforeach()

set(root ${WORK_DIR}/root)
run(COMMAND dpkg -x ${deb} ${root})
set(doc ${root}/usr/share/doc/codewiz)
foreach(file IN ITEMS ${root}/usr/bin/codewiz ${root}/usr/share/man/man1/codewiz.1.gz
                      ${doc}/README.md ${doc}/LICENSE ${doc}/copyright ${doc}/docs/command.md
                      ${doc}/examples/order_desk.json)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "the package has no ${file}")
  endif()
endforeach()
# Debian's machine-readable copyright file, naming the licence whose text
# Debian keeps in common-licenses.
file(READ ${doc}/copyright copyright)
if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
   OR NOT copyright MATCHES "\nLicense: Apache-2.0\n"
   OR NOT copyright MATCHES "/usr/share/common-licenses/Apache-2.0")
  message(FATAL_ERROR "the package's copyright file names no Apache License 2.0:\n${copyright}")
endif()

# Byte for byte: execute_process would turn the text's CR LF into LF.
set(arguments --from ${doc}/examples/order_desk.json --target class ORDER_DESK)
foreach(which installed built)
  if(which STREQUAL installed)
    set(program ${root}/usr/bin/codewiz)
  else()
    set(program ${CODEWIZ})
  endif()
  execute_process(COMMAND ${program} ${arguments} RESULT_VARIABLE status
                  OUTPUT_FILE ${WORK_DIR}/${which}.cls ERROR_FILE ${WORK_DIR}/${which}.err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the ${which} codewiz exits with ${status}")
  endif()
endforeach()
file(READ ${WORK_DIR}/installed.cls head HEX LIMIT 19)
if(NOT head STREQUAL "56455253494f4e20312e3020434c4153530d0a")  # VERSION 1.0 CLASS CR LF
  message(FATAL_ERROR "the installed codewiz writes no class module: ${head}")
endif()
foreach(extension cls err)
  run(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/installed.${extension}
              ${WORK_DIR}/built.${extension})
endforeach()
run(COMMAND ${root}/usr/bin/codewiz --version OUTPUT version)
if(NOT version STREQUAL "codewiz (Tessim Code Wizard) ${VERSION}\n")
  message(FATAL_ERROR "the installed codewiz --version says: ${version}")
endif()

# The manual page as man shows it: no roff warnings, the options there.
find_program(MAN man REQUIRED)
set(ENV{MANWIDTH} 80)
run(COMMAND ${MAN} --warnings -l ${root}/usr/share/man/man1/codewiz.1.gz OUTPUT page ERROR page_err)
if(NOT page_err STREQUAL "" OR NOT page MATCHES "--output-dir DIR")
  message(FATAL_ERROR "man shows codewiz.1 with warnings or without its options:\n${page_err}${page}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
