# scripts/wine-run runs a program a second time only when wine's host process
# failed at its exit with glibc's loader message, or when a test says, with
# its status, that wine never delivered a call between apartments; never for
# a failure of the program itself. It tries a second time to create a prefix. A stand-in for
# wine's loader plays each case; the prefixes' wineservers are wine's own, and
# each prefix of this test is removed with its server, pass or fail.
#
#   cmake -DWINE_RUN=... -DPREFIX=... -DWORK_DIR=... -P WineRunRerun.cmake

set(own_prefixes ${WORK_DIR}/prefix-1 ${WORK_DIR}/prefix-2)
function(remove_own_prefixes)
  foreach(prefix IN LISTS own_prefixes)
    execute_process(COMMAND ${WINE_RUN} --prefix ${prefix} --remove)
  endforeach()
  file(REMOVE_RECURSE ${WORK_DIR})
endfunction()
function(fail text)
  remove_own_prefixes()
  message(FATAL_ERROR "${text}")
endfunction()

remove_own_prefixes()
file(MAKE_DIRECTORY ${WORK_DIR})
set(loader ${WORK_DIR}/loader)
file(WRITE ${loader} [=[#!/bin/bash
# Wine's own helper programs (the prefix's services) are not counted.
[[ $1 == rundll32 ]] && exit 0
if [[ $1 == wineboot ]]; then
  boots=$(( $(cat "$COUNTER.boots" 2>/dev/null || echo 0) + 1 ))
  echo $boots >"$COUNTER.boots"
  (( boots > BOOT_FAILURES )) && mkdir -p "$WINEPREFIX/drive_c" && exit 0
  echo "could not load kernel32.dll, status c0000135"
  exit 1
fi
runs=$(( $(cat "$COUNTER" 2>/dev/null || echo 0) + 1 ))
echo $runs >"$COUNTER"
echo "run $runs"
case $MODE:$runs in
  host-fault:1)
    echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`ns != LM_ID_BASE || i == nloaded' failed!" >&2
    exit 127 ;;
  host-fault-again:*)
    echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!" >&2
    exit 127 ;;
  program-127:*)
    echo "the program's own failure" >&2
    exit 127 ;;
  undelivered:1)
    printf 'codewiz-test: a call between apartments was never delivered\r\n' >&2
    exit 75 ;;
  undelivered-again:*)
    echo "codewiz-test: a call between apartments was never delivered" >&2
    exit 75 ;;
  program-75:*)
    echo "the program's own failure" >&2
    exit 75 ;;
  undelivered-other-status:*)
    echo "codewiz-test: a call between apartments was never delivered" >&2
    exit 1 ;;
esac
exit 3
]=])
file(CHMOD ${loader} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# mode, then the exit status and the number of runs expected
set(cases
  "host-fault 3 2"
  "host-fault-again 127 2"
  "program-127 127 1"
  "undelivered 3 2"
  "undelivered-again 75 2"
  "program-75 75 1"
  "undelivered-other-status 1 1"
  "plain 3 1")
foreach(case IN LISTS cases)
  separate_arguments(case)
  list(GET case 0 mode)
  list(GET case 1 status)
  list(GET case 2 runs)
  set(counter ${WORK_DIR}/${mode}.runs)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env MODE=${mode} COUNTER=${counter} CODEWIZ_WINE64=${loader}
            ${WINE_RUN} --prefix ${PREFIX} program.exe
    RESULT_VARIABLE actual_status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${counter} actual_runs)
  string(STRIP "${actual_runs}" actual_runs)
  if(NOT actual_status EQUAL status OR NOT actual_runs EQUAL runs)
    fail("${mode}: exit status ${actual_status} after ${actual_runs} runs, \
expected ${status} after ${runs}\n${out}${err}")
  endif()
endforeach()

# failures of wineboot, then the exit status and the number of wineboots
foreach(case IN ITEMS "1 3 2" "2 2 2")
  separate_arguments(case)
  list(GET case 0 failures)
  list(GET case 1 status)
  list(GET case 2 boots)
  set(counter ${WORK_DIR}/create-${failures})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env MODE=plain COUNTER=${counter} BOOT_FAILURES=${failures}
            CODEWIZ_WINE64=${loader} ${WINE_RUN} --prefix ${WORK_DIR}/prefix-${failures} program.exe
    RESULT_VARIABLE actual_status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(READ ${counter}.boots actual_boots)
  string(STRIP "${actual_boots}" actual_boots)
  if(NOT actual_status EQUAL status OR NOT actual_boots EQUAL boots)
    fail("prefix after ${failures} failures: exit status ${actual_status} after \
${actual_boots} wineboots, expected ${status} after ${boots}\n${out}${err}")
  endif()
endforeach()
remove_own_prefixes()
