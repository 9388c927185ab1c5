#!/usr/bin/env bash
# Fuzzes the package reader for a bounded time: a clang build of its own in
# build-fuzz-package/ (libFuzzer with AddressSanitizer and UBSan), seeded with
# valid packages that the library writes, as raw files and in the structured
# form (tests/keelbase/fuzz_package/PackageFuzz.h). Exits non-zero on a crash,
# leaving the input in build-fuzz-package/.
#   tools/fuzz-package.sh [seconds]   (default 60)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz-package"
seconds="${1:-60}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_SANITIZE=ON -DPW_BUILD_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
ninja -C "$build" package_fuzz package_fuzz_seeds

export QT_QPA_PLATFORM=offscreen
corpus="$build/corpus"
"$build/bin/package_fuzz_seeds" "$corpus"

"$build/bin/package_fuzz" -max_total_time="$seconds" -malloc_limit_mb=2048 -rss_limit_mb=2560 -timeout=30 \
  -print_final_stats=1 -artifact_prefix="$build/" "$corpus" "$root/tests/keelbase/fuzz_package/regressions"
