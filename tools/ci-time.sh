#!/usr/bin/env bash
# Times CI's run on a fresh clone: clones a commit of this repository into a
# temporary folder, runs .ci/run there (as CI does, with CI=true) and prints
# the wall time of each stage, the whole run's wall and CPU time, and the ten
# slowest tests. The clone is removed afterwards unless KEEP=1.
#   tools/ci-time.sh [--cores LIST] [COMMIT]   (default: all cores, main)
# --cores runs everything on those cores only, e.g. --cores 0,1 for a machine
# of two.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cores=""
if [ "${1:-}" = "--cores" ]; then
  cores="$2"
  shift 2
fi
commit="${1:-main}"

work="$(mktemp -d /tmp/pw-ci-time.XXXXXX)"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
git clone -q --no-local "$root" "$work/repo"
git -C "$work/repo" checkout -q "$(git -C "$root" rev-parse "$commit")"

pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")
log="$work/ci.log"
echo "CI run of $(git -C "$work/repo" log -1 --format='%h %s') on ${cores:-all} cores ($(nproc) here)"
status=0
( cd "$work/repo" && CI=true /usr/bin/time -f "%e %U %S" -o "$work/time" "${pin[@]}" bash .ci/run ) >"$log" 2>&1 || status=$?

grep -E '^== [a-z-]+: [0-9]+ s$' "$log" || true
grep -E '^Fuzzing (passed|failed)' "$log" || true
grep -E 'tests passed|tests failed|Total Test time' "$log" || true
# A failed run's time file starts with "Command exited with non-zero status".
read -r wall user sys < <(tail -n 1 "$work/time")
awk -v w="$wall" -v u="$user" -v s="$sys" -v rc="$status" 'BEGIN {
  printf "whole run: %.0f s wall (%.1f min), %.1f CPU-minutes (%.0f s user, %.0f s system); exit %s\n", w, w / 60, (u + s) / 60, u, s, rc }'

echo "ten slowest tests (s):"
costs="$work/repo/build-test/Testing/Temporary/CTestCostData.txt"
# The list is cut with awk, not head: head's early exit would end sort with
# SIGPIPE and, under pipefail, turn a passing run's status into 141.
[ -f "$costs" ] && sed '/^---$/,$d' "$costs" | sort -k3 -g -r | awk 'NR <= 10 {printf "  %8.1f  %s\n", $3, $1}'
if [ "$status" -ne 0 ]; then
  echo "CI failed; the end of its log:"
  tail -n 40 "$log"
fi
exit "$status"
