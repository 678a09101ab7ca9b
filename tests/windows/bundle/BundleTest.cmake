# Unpacks the Windows bundle and uses it as a user would, in a wine prefix of
# its own: register.cmd registers both servers for the user and nothing for
# the machine, the bundled codewiz.exe writes the example's class module and
# warnings byte for byte as the native command does, and "register.cmd /u"
# removes the registration again. (wine's HKEY_CLASSES_ROOT shows none of the user's
# classes, so CreateObject cannot find a per-user registration there: the
# registry itself is checked.)
#
#   cmake -DZIP=<bundle.zip> -DWINE_RUN=<scripts/wine-run> -DWORK_DIR=<dir>
#         -DNATIVE_CODEWIZ=<build/native/codewiz> -DEXAMPLE=<order_desk.json>
#         -P BundleTest.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable ZIP WINE_RUN WORK_DIR NATIVE_CODEWIZ EXAMPLE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "BundleTest.cmake: ${variable} is not set")
  endif()
endforeach()

set(prefix ${WORK_DIR}/wineprefix)
set(clsid "{DB7557CD-D7F1-4B08-A31C-3F4CBBF012C4}")
set(libid "{5165EF5A-D916-425E-8974-2A7E9A39AC8C}")

# Stops the prefix's wineserver, and with it every wine program of the
# prefix, and removes the prefix: nothing that the test started outlives it,
# pass or fail.
function(remove_prefix)
  execute_process(COMMAND ${WINE_RUN} --prefix ${prefix} --remove)
endfunction()
function(fail text)
  remove_prefix()
  message(FATAL_ERROR "${text}")
endfunction()

# run(COMMAND...): the command's standard output in `output`, its status in
# `status`; a status other than 0 fails unless ANY_STATUS is given.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 run "ANY_STATUS" "" "COMMAND")
  execute_process(COMMAND ${run_COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT run_ANY_STATUS AND NOT code EQUAL 0)
    fail("${run_COMMAND}: exit status ${code}\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
  set(status "${code}" PARENT_SCOPE)
endfunction()

# The default value of a registry key as the 64-bit reg sees it; empty when
# the key does not exist.
function(registry_value key variable)
  run(ANY_STATUS COMMAND ${WINE_RUN} --prefix ${prefix} reg query "${key}" /ve)
  set(value "")
  if(status EQUAL 0 AND output MATCHES "REG_SZ +([^\r\n]*)")
    set(value "${CMAKE_MATCH_1}")
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

function(expect_registry key expected)
  registry_value("${key}" value)
  if(NOT value MATCHES "${expected}")
    fail("${key} is '${value}', not '${expected}'")
  endif()
endfunction()

# A prefix that an earlier run left, stopped before its end, goes with its
# server.
run(COMMAND ${WINE_RUN} --prefix ${prefix} --remove)
file(REMOVE_RECURSE ${WORK_DIR})

# What the bundle holds, and its texts with Windows line ends.
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
run(COMMAND ${CMAKE_COMMAND} -E chdir ${WORK_DIR}/unpacked ${CMAKE_COMMAND} -E tar xf ${ZIP})
get_filename_component(name ${ZIP} NAME_WLE)
set(bundle ${WORK_DIR}/unpacked/${name})
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${bundle} ${bundle}/*)
list(SORT files)
set(expected LICENSE.txt README.txt codewiz.exe register.cmd x64/Tessimcodewiz.dll
             x86/Tessimcodewiz.dll)
if(NOT files STREQUAL expected)
  fail("the bundle holds ${files}, not ${expected}")
endif()
foreach(text README.txt LICENSE.txt register.cmd)
  # As hex bytes, each after a blank: file(READ) of text drops CRs.
  file(READ ${bundle}/${text} hex HEX)
  string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
  string(REPLACE " 0d 0a" "" rest "${bytes}")
  if(rest MATCHES " 0[ad]" OR NOT bytes MATCHES " 0d 0a$")
    fail("${text} has lines that do not end with CR LF")
  endif()
endforeach()
# README.txt is for someone who unpacks the zip on Windows: plain text about
# the files they have, nothing of the source tree or of Markdown.
file(READ ${bundle}/README.txt readme)
foreach(needed "register.cmd /u" "CreateObject(\"Tessimcodewiz.Converter\")" "KIVPARM_INPUT"
               "SysWOW64")
  string(FIND "${readme}" "${needed}" at)
  if(at EQUAL -1)
    fail("README.txt does not say ${needed}")
  endif()
endforeach()
if(NOT readme MATCHES "^Tessim Code Wizard [0-9.]+ for Windows\r?\n")
  fail("README.txt does not begin with the wizard's name and version")
endif()
if(readme MATCHES "(`|\\*\\*|^#|\n#|build/|preset|\\.md)")
  fail("README.txt holds '${CMAKE_MATCH_1}', which no Windows user needs")
endif()
file(READ ${bundle}/LICENSE.txt license)
if(NOT license MATCHES "Apache License\r?\n +Version 2.0, January 2004")
  fail("LICENSE.txt is not the Apache License, version 2.0")
endif()

run(COMMAND ${WINE_RUN} --prefix ${prefix} --fresh)
string(REPLACE "/" "\\" windows_bundle "Z:${bundle}")

run(COMMAND ${WINE_RUN} --prefix ${prefix} cmd /c "${windows_bundle}\\register.cmd")
# wine keeps one view of HKCU\Software\Classes\CLSID for both bitnesses, so
# the class is the 64-bit server's, registered last; the type library, which
# wine registers for the machine even when asked to for the user, shows both.
expect_registry("HKCU\\Software\\Classes\\CLSID\\${clsid}\\InprocServer32"
                "\\\\x64\\\\Tessimcodewiz\\.dll$")
expect_registry("HKCU\\Software\\Classes\\Tessimcodewiz.Converter\\CLSID" "^${clsid}$")
expect_registry("HKCR\\TypeLib\\${libid}\\1.0\\0\\win64" "\\\\x64\\\\Tessimcodewiz\\.dll$")
expect_registry("HKCR\\TypeLib\\${libid}\\1.0\\0\\win32" "\\\\x86\\\\Tessimcodewiz\\.dll$")
expect_registry("HKLM\\Software\\Classes\\CLSID\\${clsid}\\InprocServer32" "^$")

# Byte for byte: execute_process would turn the text's CR LF into LF.
execute_process(COMMAND ${WINE_RUN} --prefix ${prefix} "${windows_bundle}\\codewiz.exe"
                        --from "Z:${EXAMPLE}" --target class ORDER_DESK
                RESULT_VARIABLE windows_status OUTPUT_FILE ${WORK_DIR}/windows.cls
                ERROR_FILE ${WORK_DIR}/windows.err)
execute_process(COMMAND ${NATIVE_CODEWIZ} --from ${EXAMPLE} --target class ORDER_DESK
                RESULT_VARIABLE native_status OUTPUT_FILE ${WORK_DIR}/native.cls
                ERROR_FILE ${WORK_DIR}/native.err)
if(NOT windows_status EQUAL 0 OR NOT native_status EQUAL 0)
  fail("codewiz.exe exits with ${windows_status}, codewiz with ${native_status}")
endif()
foreach(extension cls err)
  run(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/windows.${extension}
              ${WORK_DIR}/native.${extension})
endforeach()

run(COMMAND ${WINE_RUN} --prefix ${prefix} cmd /c "${windows_bundle}\\register.cmd" /u)
expect_registry("HKCU\\Software\\Classes\\CLSID\\${clsid}\\InprocServer32" "^$")
expect_registry("HKCU\\Software\\Classes\\Tessimcodewiz.Converter\\CLSID" "^$")
expect_registry("HKCR\\TypeLib\\${libid}\\1.0\\0\\win64" "^$")
expect_registry("HKCR\\TypeLib\\${libid}\\1.0\\0\\win32" "^$")

run(COMMAND ${WINE_RUN} --prefix ${prefix} --remove)
file(REMOVE_RECURSE ${WORK_DIR})
