#!/usr/bin/env bash
# Fuzzes the hostile-input readers for a bounded time each: the package
# reader, the serializers' readers with byte-array decompression, the XML
# serializer's reader, the RTF reader with its writer and layout, RAR
# extraction (open step, entry walk, extraction into a private folder), the
# page reader with every kind's reader, the graphics layer's image
# decoding (every format and frame), the GIF core, the HTTP header and URL
# readers, the HTTP connection engine fed by a hostile peer, and runs long sequences of the page
# model's property test. A clang
# build of its own in build-fuzz/ (libFuzzer with AddressSanitizer and UBSan), seeded with valid
# inputs the library writes and the kept inputs in each target's
# regressions/ folder. Exits non-zero on a crash, leaving the input in
# build-fuzz/.
#   tools/fuzz.sh [seconds per target]   (default 60)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
limits=(-malloc_limit_mb=2048 -rss_limit_mb=2560 -timeout=30 -print_final_stats=1 -artifact_prefix="$build/")

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_SANITIZE=ON -DPW_BUILD_TESTS=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
ninja -C "$build" package_fuzz package_fuzz_seeds keelbase_fuzz keelbase_fuzz_replay xml_fuzz xml_fuzz_replay \
  http_fuzz http_fuzz_replay engine_fuzz engine_fuzz_replay rtf_fuzz rtf_fuzz_replay rar_fuzz rar_fuzz_replay page_fuzz page_fuzz_replay \
  image_fuzz image_fuzz_replay gif_fuzz gif_fuzz_replay \
  sheetcraft_tests
export QT_QPA_PLATFORM=offscreen

# Package files.
corpus="$build/package-corpus"
"$build/bin/package_fuzz_seeds" "$corpus"
"$build/bin/package_fuzz" -max_total_time="$seconds" "${limits[@]}" \
  "$corpus" "$root/tests/keelbase/fuzz_package/regressions"

# Property bags, the stream serializer, remote-call argument blocks and
# byte-array decompression.
corpus="$build/serial-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/keelbase_fuzz_replay" --gtest_brief=1 >/dev/null
"$build/bin/keelbase_fuzz" -max_total_time="$seconds" "${limits[@]}" \
  "$corpus" "$root/tests/keelbase/fuzz/regressions"

# XML documents: Deserialize to a new root or into a target, and the
# property store read directly.
corpus="$build/xml-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/xml_fuzz_replay" --gtest_brief=1 >/dev/null
"$build/bin/xml_fuzz" -max_total_time="$seconds" "${limits[@]}" \
  "$corpus" "$root/tests/keelbase/fuzz/xml-regressions"
# HTTP header blocks (request and response, plain and through the
# compressed form) and URL texts.
corpus="$build/http-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/http_fuzz_replay" --gtest_brief=1 --gtest_filter='*Seeds*' >/dev/null
"$build/bin/http_fuzz" -max_total_time="$seconds" -max_len=131072 "${limits[@]}" \
  "$corpus" "$root/tests/keelbase/fuzz/http-regressions"

# The HTTP connection engine on both sides: a hostile peer's bytes in
# arrivals of any size through a fake socket, under small caps.
corpus="$build/engine-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/engine_fuzz_replay" --gtest_brief=1 --gtest_filter='*Seeds*' >/dev/null
"$build/bin/engine_fuzz" -max_total_time="$seconds" -max_len=131072 "${limits[@]}" \
  "$corpus" "$root/tests/keelbase/fuzz/engine-regressions"

# Rich text: RTF into documents, written back and laid out.
corpus="$build/rtf-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/rtf_fuzz_replay" --gtest_brief=1 --gtest_filter='*Seeds*' >/dev/null
LSAN_OPTIONS="suppressions=$root/tests/platform/fuzz_rtf/lsan.supp" "$build/bin/rtf_fuzz" -max_total_time="$seconds" -max_len=65536 "${limits[@]}" \
  "$corpus" "$root/tests/platform/fuzz_rtf/regressions"

# RAR archives: opened, walked and extracted into a private temporary folder;
# anything written outside it aborts.
corpus="$build/rar-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/rar_fuzz_replay" --gtest_brief=1 --gtest_filter='*Seeds*' >/dev/null
"$build/bin/rar_fuzz" -max_total_time="$seconds" -max_len=65536 "${limits[@]}" \
  "$corpus" "$root/tests/keelbase/fuzz/rar-regressions"

# Page files: each input as a whole page file and as the item "Page" of a
# package, every page read then dumped.
corpus="$build/page-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/page_fuzz_replay" --gtest_brief=1 --gtest_filter='*Seeds*' >/dev/null
"$build/bin/page_fuzz" -max_total_time="$seconds" "${limits[@]}" \
  "$corpus" "$root/tests/sheetcraft/fuzz_page/regressions"

# Images: decoded as any format the layer reads, every frame read back,
# locked, made a thumbnail and drawn.
corpus="$build/image-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/image_fuzz_replay" --gtest_brief=1 --gtest_filter='*Seeds*' >/dev/null
# Qt converts and scales big pictures on its thread pool, and with those
# threads about LeakSanitizer's tracer now and then fails ("Tracer caught
# signal 11", a fault of the tracer, not a leak). Leaks are not looked for
# here: image_fuzz_replay checks the seeds and kept inputs for them in the
# test suite.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$build/bin/image_fuzz" -detect_leaks=0 \
  -max_total_time="$seconds" -max_len=65536 "${limits[@]}" \
  "$corpus" "$root/tests/platform/fuzz_image/regressions"

# GIF files through the GIF core: parsed, every frame decoded into a small
# strip, the first frames written again and read back equal.
corpus="$build/gif-corpus"
mkdir -p "$corpus"
PW_FUZZ_SEED_DIR="$corpus" "$build/bin/gif_fuzz_replay" --gtest_brief=1 --gtest_filter='*Seeds*' >/dev/null
"$build/bin/gif_fuzz" -max_total_time="$seconds" -max_len=65536 "${limits[@]}" \
  "$corpus" "$root/tests/paintwell/fuzz_gif/regressions"

# The page model: random edit sequences, each step saved and read back equal
# (about one sequence per two seconds of the budget).
PW_PAGE_SEQUENCES=$(( seconds / 2 + 1 )) "$build/bin/sheetcraft_tests" --gtest_brief=1 \
  --gtest_filter='PageProperty.*'
