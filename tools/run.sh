#!/usr/bin/env bash
# Sets up, builds the program and its tools, and runs them on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_BUILD_TESTS=OFF >/dev/null
cmake --build build
export QT_QPA_PLATFORM=offscreen
./build/bin/pwtext encode samples/welcome.txt build/welcome.gbk
./build/bin/pwtext decode build/welcome.gbk
