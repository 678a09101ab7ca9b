#!/usr/bin/env bash
# scripts/wine-run creates, makes anew and removes a prefix while processes of
# its caller run with that prefix as their WINEPREFIX, among them the caller
# itself: each of them runs on, and the wineserver that wine-run started for
# the prefix is gone once the prefix is removed. A stand-in for wine's loader
# makes the prefix and leaves behind a service that never finished starting,
# as wine's have now and then: it is ended with the server. The wineserver is
# wine's own.
#
#   WineRunLeavesOthersAlone.sh WINE_RUN WORK_DIR
set -euo pipefail
wine_run=$1
work=$2
prefix=$work/prefix

rm -rf "$work"
mkdir -p "$work"
loader=$work/loader
cat >"$loader" <<'EOF'
#!/bin/bash
if [[ $1 == wineboot ]]; then
  mkdir -p "$WINEPREFIX/drive_c"
  sleep 600 </dev/null >/dev/null 2>&1 &
  echo $! >>"$STUCK"
fi
[[ $1 == program.exe ]] && exit 3
exit 0
EOF
chmod +x "$loader"
export CODEWIZ_WINE64=$loader
export STUCK=$work/stuck

neighbour=
cleanup() {
  local pid
  for pid in $neighbour $(cat "$STUCK" 2>/dev/null); do
    kill "$pid" 2>/dev/null || true
  done
  "$wine_run" --prefix "$prefix" --remove || true
  rm -rf "$work"
}
trap cleanup EXIT

# Whether the process runs: one that has ended stays a zombie until its
# parent collects it.
running() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The wine servers whose environment names the prefix: the one that wine-run
# started, if it still runs.
prefix_servers() {
  local dir command
  for dir in /proc/[0-9]*; do
    read -r command 2>/dev/null <"$dir/comm" || continue
    if [[ $command == wineserver* ]] &&
      tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qxF "WINEPREFIX=$prefix"; then
      echo "${dir#/proc/}"
    fi
  done
}

WINEPREFIX=$prefix sleep 600 &
neighbour=$!

# The caller runs with the prefix as its WINEPREFIX from its start, as a
# `WINEPREFIX=... time wine-run ...` or a ctest started so would.
for action in run fresh remove; do
  case $action in
    run) arguments=(program.exe) expected=3 ;;
    *) arguments=("--$action") expected=0 ;;
  esac
  said=$(WINEPREFIX=$prefix bash -c '"$1" "${@:2}"; echo "the caller ran on after $?"' \
    caller "$wine_run" "${arguments[@]}") || true
  if [[ $said != "the caller ran on after $expected" ]]; then
    fail "wine-run ${arguments[*]}: the caller said '$said'"
  fi
  if ! running "$neighbour"; then
    fail "wine-run ${arguments[*]} ended a process of its caller's with the same WINEPREFIX"
  fi
  if [[ $action == run && -z $(prefix_servers) ]]; then
    fail "wine-run program.exe started no wineserver for the prefix"
  fi
  while read -r stuck; do
    if running "$stuck"; then
      fail "wine-run ${arguments[*]}: the service that never finished starting runs on"
    fi
  done <"$STUCK"
done
left=$(prefix_servers)
if [[ -n $left ]]; then
  fail "the prefix is removed, but its wineserver runs on (process $left)"
fi
echo "PASS"
