#!/usr/bin/env bash
# Runs the second-start test again and again beside a CPU load, to catch a
# fault that shows only on a busy machine:
#
#   tools/second-start-loop.sh [RUNS [LOADERS [BUILD]]]
#
# RUNS (default 50) runs of ShellMilestone.ASecondStartShowsItsPageInANewTabOfTheFirst
# from BUILD (default build-test), each beside LOADERS (default: as many as
# the machine has cores) busy loops of `yes >/dev/null`. A full `ctest -j`
# loads the machine the same way, but is too heavy where other builds share
# it. Each failing run's output (the second program's signal and its
# standard error) is kept in BUILD/second-start-loop/; the command fails
# when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-50}"
loaders="${2:-$(nproc)}"
build="${3:-build-test}"
tests="$build/bin/pagewright_tests"
test_name=ShellMilestone.ASecondStartShowsItsPageInANewTabOfTheFirst
[ -x "$tests" ] || { echo "no $tests: build the target pagewright_tests first" >&2; exit 2; }
kept="$build/second-start-loop"
rm -rf "$kept"
mkdir -p "$kept"

busy=()
stop_load() { [ ${#busy[@]} -eq 0 ] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_load EXIT
for _ in $(seq "$loaders"); do
  yes >/dev/null &
  busy+=($!)
done

failed=0
for run in $(seq "$runs"); do
  log="$kept/run-$run.log"
  if QT_QPA_PLATFORM=offscreen "$tests" --gtest_filter="$test_name" >"$log" 2>&1; then
    rm -f "$log"
  else
    failed=$((failed + 1))
    echo "run $run failed: $log"
  fi
done
echo "$test_name: $((runs - failed)) of $runs runs passed beside $loaders busy loops (load $(cut -d' ' -f1 /proc/loadavg))"
[ "$failed" -eq 0 ]
