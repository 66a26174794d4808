#!/usr/bin/env bash
# Checks runsuite.sh with stand-in suites: only a suite whose output shows a skip may end as skipped
# (77); every failure keeps failing, whatever its number.
set -uo pipefail
runner="$(dirname "$0")/runsuite.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/gv-runsuite-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

# expect <exit status> <record kept: yes|no> <description> <suite script>
expect() {
  local want=$1 kept=$2 what=$3 script=$4
  local record="$work/record.txt"
  bash "$runner" "$record" bash -c "$script" >"$work/out.txt" 2>&1
  local got=$?
  local has=no
  [ -f "$record" ] && has=yes
  if [ "$got" -ne "$want" ] || [ "$has" != "$kept" ]; then
    echo "FAIL: $what: exit $got (wanted $want), record kept: $has (wanted $kept)"
    failed=1
  else
    echo "PASS: $what"
  fi
}

skip='echo "SKIP   : TestX::one() needs a second file system"'
expect 0 no "a passed suite passes" 'echo "PASS   : TestX::one()"; exit 0'
expect 77 yes "a passed suite that shows a skip is skipped" "$skip; exit 0"
expect 1 no "77 failures without a skip line are a failure" 'echo "FAIL!  : TestX::one()"; exit 77'
expect 1 yes "77 failures with a skip line are a failure" "$skip; exit 77"
expect 3 yes "a failed suite with a skip keeps its status" "$skip; exit 3"
expect 2 no "a failed suite keeps its status" 'exit 2'
expect 134 no "a crash keeps its status" 'kill -ABRT $$'
exit $failed
