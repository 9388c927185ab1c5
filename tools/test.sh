#!/usr/bin/env bash
# Sets up, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer), runs a bounded fuzz of the hostile-input
# readers and then every test; the output ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPW_SANITIZE=ON -DPW_BUILD_TESTS=ON >/dev/null
cmake --build build-test
export QT_QPA_PLATFORM=offscreen

# libFuzzer (clang) on the hostile-input readers, for a bounded time.
bash tools/fuzz.sh 45 2>&1 | tail -n 20

cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 300
