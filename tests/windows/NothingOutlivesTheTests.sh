#!/usr/bin/env bash
# Run after every other test of a Windows build: no process runs on with a
# wine prefix of the build tree as its WINEPREFIX, neither a wineserver nor a
# program or service of wine's. Each is told by its process id; none is
# ended, since the check did not start it.
#
#   NothingOutlivesTheTests.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

# This check and the processes that run it (ctest, a shell) may have been
# started with such a WINEPREFIX themselves.
declare -A ours
pid=$$
while [[ $pid -gt 1 ]]; do
  ours[$pid]=1
  read -r stat <"/proc/$pid/stat" || break
  stat=${stat##*) } # past the command's name, which may hold blanks
  read -r _ pid _ <<<"$stat"
done

left=0
for dir in /proc/[0-9]*; do
  pid=${dir#/proc/}
  [[ -n ${ours[$pid]:-} ]] && continue
  mapfile -t -d '' environment 2>/dev/null <"$dir/environ" || continue
  prefix=
  for variable in "${environment[@]}"; do
    [[ $variable == WINEPREFIX=* ]] && prefix=${variable#WINEPREFIX=}
  done
  if [[ $prefix == "$build"/* ]]; then
    read -r command 2>/dev/null <"$dir/comm" || command='?'
    echo "process $pid ($command) runs on in the wine prefix $prefix" >&2
    left=1
  fi
done
if [[ $left -ne 0 ]]; then
  echo "FAILED: processes of the tests outlive them" >&2
  exit 1
fi
echo "PASS"
