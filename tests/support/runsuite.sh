#!/usr/bin/env bash
# Runs one QtTest suite for ctest: its output passes through as it comes, and its skips ("SKIP   :"
# lines) go to the record file given first. A suite that passed but skipped something ends with 77,
# which ctest shows as skipped; a suite that failed, crashed or leaked keeps its own exit status, so a
# skip never hides a failure. Only this script says 77: a suite's own 77 (QtTest gives the number of
# failed tests) is a failure and ends with 1.
#
#   runsuite.sh <record file> <suite> [arguments...]
set -uo pipefail
record=$1
shift
mkdir -p "$(dirname "$record")"
rm -f "$record"
output=$(mktemp "${TMPDIR:-/tmp}/gv-suite-output.XXXXXX") || exit 1
trap 'rm -f "$output"' EXIT
"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if grep -a '^SKIP   :' "$output" >"$record"; then
  if [ "$status" -eq 0 ]; then
    exit 77
  fi
else
  rm -f "$record"
fi
if [ "$status" -eq 77 ]; then
  echo "runsuite.sh: the suite ended with 77, which counts as failures here, not as a skip" >&2
  exit 1
fi
exit "$status"
