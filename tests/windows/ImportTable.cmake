# Fails unless each of FILES imports only DLLs that every Windows has: a
# libstdc++-6.dll, libgcc_s_*.dll or libwinpthread-1.dll import means the
# runtime was not linked in, and the program would not start elsewhere.
#   cmake -DOBJDUMP=<objdump> -DFILES=<file;...> -P ImportTable.cmake
cmake_minimum_required(VERSION 3.25)
set(system_dlls
    advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    oleaut32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll version.dll ws2_32.dll)

foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -p ${file} RESULT_VARIABLE status OUTPUT_VARIABLE dump
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${file} failed: ${errors}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  if(NOT lines)
    message(FATAL_ERROR "${file} imports no DLL at all: not a Windows executable or DLL?")
  endif()
  set(imports)
  set(foreign)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    list(APPEND imports ${name})
    string(TOLOWER "${name}" lower)
    if(NOT lower IN_LIST system_dlls)
      list(APPEND foreign ${name})
    endif()
  endforeach()
  message(STATUS "${file} imports ${imports}")
  if(foreign)
    message(FATAL_ERROR "${file} imports DLLs that Windows does not have: ${foreign}")
  endif()
endforeach()
