#!/usr/bin/env bash
# Sets up, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPW_SANITIZE=ON -DPW_BUILD_TESTS=ON >/dev/null
cmake --build build-test
export QT_QPA_PLATFORM=offscreen
cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 300
