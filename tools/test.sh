#!/usr/bin/env bash
# Sets up, builds the test configuration once (the "test" preset in
# build-test/: clang with AddressSanitizer, UndefinedBehaviorSanitizer and the
# fuzzer's coverage, a unity build), fuzzes the hostile-input readers side by
# side within a fixed budget and then runs every test, also when a fuzz
# target failed; the output ends with ctest's summary, the list of skipped
# test cases with their reasons (tools/test-skips.py) and the failed fuzz
# targets if any. Each stage before the tests prints its wall time.
#   PW_FUZZ_BUDGET  seconds of wall time for the fuzz stage (default 180)
#   CI=true         a skipped case fails the command unless
#                   tests/expected-skips.txt names it with its reason
set -euo pipefail
cd "$(dirname "$0")/.."

stage_start=$SECONDS
stage() {
  echo "== $1: $(( SECONDS - stage_start )) s"
  stage_start=$SECONDS
}

bash tools/setup-debian.sh
stage set-up
cmake --preset test >/dev/null
stage configure
cmake --build build-test
stage build
export QT_QPA_PLATFORM=offscreen

# libFuzzer on the hostile-input readers, for a bounded time. A failing
# target does not hide the tests: they run, then the command fails naming it.
fuzz_status=0
bash tools/fuzz.sh --budget "${PW_FUZZ_BUDGET:-180}" || fuzz_status=$?
stage fuzz

tests_status=0
rm -rf build-test/test-results
(cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 300) || tests_status=$?
python3 tools/test-skips.py build-test/test-results tests/expected-skips.txt || tests_status=1
if [ "$fuzz_status" -ne 0 ]; then
  echo "The fuzz stage failed (exit $fuzz_status):"
  sed 's/^/  /' build-test/fuzz/failed.txt 2>/dev/null || echo "  see the fuzz stage's output above"
  exit 1
fi
exit "$tests_status"
