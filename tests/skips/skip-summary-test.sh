#!/usr/bin/env bash
# The test command's skip summary on the probe program's results: ctest sees
# the skipped status only when nothing failed; the summary lists the skipped
# case with its reason; under CI=true an unlisted skip fails and a listed
# one (by name or wildcard) passes; a list line without a reason fails.
#   skip-summary-test.sh PROBE SUMMARY SKIPPED_EXIT
set -euo pipefail
probe="$1" summary="$2" skipped_exit="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
PW_SKIPPED_EXIT="$skipped_exit" "$probe" --gtest_output="xml:$work/results/probe.xml" >"$work/probe.log" || status=$?
[ "$status" -eq "$skipped_exit" ] || { echo "the probe ended with $status, not the skipped status" >&2; exit 1; }
status=0
PW_PROBE_FAIL=1 PW_SKIPPED_EXIT="$skipped_exit" "$probe" >"$work/failing.log" || status=$?
[ "$status" -eq 1 ] || { echo "a failure beside a skip ended with $status, not 1" >&2; exit 1; }

: >"$work/none.txt"
output="$(env -u CI python3 "$summary" "$work/results" "$work/none.txt")"
grep -qx '  SkipProbe.NeedsASoundDevice: no sound device' <<<"$output"

if output="$(CI=true python3 "$summary" "$work/results" "$work/none.txt")"; then
  echo "an unlisted skip passed under CI=true" >&2
  exit 1
fi
grep -q 'not named in' <<<"$output"

printf '# the list\nSkipProbe.NeedsASoundDevice  the machine has no sound device\n' >"$work/named.txt"
output="$(CI=true python3 "$summary" "$work/results" "$work/named.txt")"
grep -qx '  SkipProbe.NeedsASoundDevice: no sound device (expected: the machine has no sound device)' <<<"$output"
printf 'SkipProbe.Needs*  the machine has no sound device\n' >"$work/wildcard.txt"
CI=true python3 "$summary" "$work/results" "$work/wildcard.txt" >/dev/null

printf 'SkipProbe.NeedsASoundDevice\n' >"$work/reasonless.txt"
if CI=true python3 "$summary" "$work/results" "$work/reasonless.txt" 2>/dev/null; then
  echo "a list line without a reason passed" >&2
  exit 1
fi
echo "the summary lists the skip and fails under CI=true only when the list does not name it"
