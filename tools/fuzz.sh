#!/usr/bin/env bash
# Fuzzes the hostile-input readers, side by side, one target a core:
#   package files; property bags, the stream serializer, remote-call argument
#   blocks and byte-array decompression; the XML serializer's reader; HTTP
#   header blocks and URLs; the HTTP connection engine fed by a hostile peer;
#   the own HTTP client and the remote-call reply decoders fed hostile replies;
#   the RTF reader with its writer and layout; RAR extraction into a private
#   folder; the page reader with every kind's reader; pages loaded into the
#   designer in edit and view mode; the graphics layer's
#   image decoding; the metafile player; the GIF core; the Flash movie's
#   header and its stopped copy; the SQL select-list reader; the data
#   layer's record-set forms, criteria, statements, connection texts and
#   data-shape commands; the settings store's files; the single-instance
#   hand-over reader; the publishing scan's remote listings and the project
#   record's text; the search view over hostile package item stores; and
#   long random edit sequences of the page model's
#   property test.
# Uses the test build (build-test/, the "test" preset: clang, AddressSanitizer,
# UBSan and libFuzzer coverage), configuring and building what it needs.
# Each target is seeded with valid inputs the library writes and the kept
# inputs of its regressions/ folder. Exits non-zero when a target fails,
# printing the end of its log; the failing input is left in build-test/fuzz/
# under the target's name (and listed in build-test/fuzz/failed.txt).
#
#   tools/fuzz.sh [SECONDS]          each target runs SECONDS (default 60)
#   tools/fuzz.sh --budget SECONDS   the whole run takes about SECONDS of wall
#                                    time, whatever the number of targets and
#                                    cores (the test command uses this)
# FUZZ_JOBS sets how many targets run at once (default: the cores there are);
# PW_BUILD_DIR another build folder of the "test" preset (default build-test/).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PW_BUILD_DIR:-$root/build-test}"
out="$build/fuzz"
jobs="${FUZZ_JOBS:-$(nproc)}"

targets=(package keelbase xml http engine client rtf rar page snapshot designer clipboard drop remotename image metafile gif gifplayer musicstate slideid movie pagemodel sql data settings handover store publish search)
if [ "${1:-}" = "--budget" ]; then
  budget="${2:?--budget needs a number of seconds}"
  # Rounds of $jobs targets share the budget; a few seconds a target go to
  # seeding and start-up.
  rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
  seconds=$(( budget / rounds - 5 ))
  [ "$seconds" -lt 10 ] && seconds=10
else
  seconds="${1:-60}"
fi

[ -f "$build/build.ninja" ] || cmake --preset test -S "$root" -B "$build" >/dev/null
ninja -C "$build" package_fuzz package_fuzz_seeds keelbase_fuzz keelbase_fuzz_replay xml_fuzz xml_fuzz_replay \
  http_fuzz http_fuzz_replay engine_fuzz engine_fuzz_replay client_fuzz client_fuzz_replay rtf_fuzz rtf_fuzz_replay rar_fuzz rar_fuzz_replay sql_fuzz sql_fuzz_replay data_fuzz data_fuzz_replay settings_fuzz settings_fuzz_replay handover_fuzz handover_fuzz_replay store_fuzz store_fuzz_replay publish_fuzz publish_fuzz_replay search_fuzz search_fuzz_replay \
  page_fuzz page_fuzz_replay snapshot_fuzz snapshot_fuzz_replay designer_fuzz designer_fuzz_replay clipboard_fuzz clipboard_fuzz_replay drop_fuzz drop_fuzz_replay remotename_fuzz remotename_fuzz_replay image_fuzz image_fuzz_replay metafile_fuzz metafile_fuzz_replay gif_fuzz gif_fuzz_replay gifplayer_fuzz gifplayer_fuzz_replay musicstate_fuzz musicstate_fuzz_replay slideid_fuzz slideid_fuzz_replay movie_fuzz movie_fuzz_replay sheetcraft_tests >/dev/null
export QT_QPA_PLATFORM=offscreen
bin="$build/bin"
rm -rf "$out"
mkdir -p "$out"
limits=(-malloc_limit_mb=2048 -rss_limit_mb=2560 -timeout=30 -print_final_stats=1)

# Seeds a corpus folder through a replay test's seed writer, then fuzzes.
#   replay_then_fuzz <name> <replay> <fuzzer> <regressions> [fuzzer options...]
replay_then_fuzz() {
  local name=$1 replay=$2 fuzzer=$3 regressions=$4
  shift 4
  local corpus="$out/$name-corpus"
  mkdir -p "$corpus"
  # The seeds are written by the replay's test whose name begins "Seeds".
  PW_FUZZ_SEED_DIR="$corpus" "$bin/$replay" --gtest_brief=1 --gtest_filter='*.Seeds*' >/dev/null
  "$bin/$fuzzer" -max_total_time="$seconds" "${limits[@]}" -artifact_prefix="$out/$name-" "$@" "$corpus" "$regressions"
}

fuzz_package() {
  local corpus="$out/package-corpus"
  "$bin/package_fuzz_seeds" "$corpus"
  "$bin/package_fuzz" -max_total_time="$seconds" "${limits[@]}" -artifact_prefix="$out/package-" "$corpus" "$root/tests/keelbase/fuzz_package/regressions"
}
fuzz_keelbase() {
  # Its replay writes every seed, not only those of a "Seeds" test.
  local corpus="$out/serial-corpus"
  mkdir -p "$corpus"
  PW_FUZZ_SEED_DIR="$corpus" "$bin/keelbase_fuzz_replay" --gtest_brief=1 >/dev/null
  "$bin/keelbase_fuzz" -max_total_time="$seconds" "${limits[@]}" -artifact_prefix="$out/keelbase-" "$corpus" "$root/tests/keelbase/fuzz/regressions"
}
fuzz_xml() {
  local corpus="$out/xml-corpus"
  mkdir -p "$corpus"
  PW_FUZZ_SEED_DIR="$corpus" "$bin/xml_fuzz_replay" --gtest_brief=1 >/dev/null
  "$bin/xml_fuzz" -max_total_time="$seconds" "${limits[@]}" -artifact_prefix="$out/xml-" "$corpus" "$root/tests/keelbase/fuzz/xml-regressions"
}
fuzz_http() {
  replay_then_fuzz http http_fuzz_replay http_fuzz "$root/tests/keelbase/fuzz/http-regressions" -max_len=131072
}
fuzz_engine() {
  replay_then_fuzz engine engine_fuzz_replay engine_fuzz "$root/tests/keelbase/fuzz/engine-regressions" -max_len=131072
}
fuzz_client() {
  replay_then_fuzz client client_fuzz_replay client_fuzz "$root/tests/keelbase/fuzz/client-regressions" -max_len=131072
}
fuzz_rtf() {
  replay_then_fuzz rtf rtf_fuzz_replay rtf_fuzz "$root/tests/platform/fuzz_rtf/regressions" -max_len=65536
}
fuzz_rar() {
  # The RAR program's own archives too: encrypted (the input's password), commented, split.
  mkdir -p "$out/rar-corpus"
  cp "$root"/tests/keelbase/rar-fixtures/*.rar "$out/rar-corpus/"
  replay_then_fuzz rar rar_fuzz_replay rar_fuzz "$root/tests/keelbase/fuzz/rar-regressions" -max_len=65536
}
fuzz_settings() {
  # A settings store file: every key and value read, one written back.
  replay_then_fuzz settings settings_fuzz_replay settings_fuzz "$root/tests/desktop/fuzz_settings/regressions" -max_len=4096
}
fuzz_handover() {
  # A later instance's hand-over bytes: cut and huge counts, invalid UTF-8.
  replay_then_fuzz handover handover_fuzz_replay handover_fuzz "$root/tests/desktop/fuzz_handover/regressions" -max_len=1024
}
fuzz_store() {
  # Store operations in a temporary root beside a sentinel folder, the
  # store's text readers, and both halves of the login exchange.
  replay_then_fuzz store store_fuzz_replay store_fuzz "$root/tests/filecourier/fuzz/regressions" -max_len=4096
}
fuzz_publish() {
  # Hostile remote listings to the publishing scan over a users folder with
  # links out of it, and hostile texts for the project record.
  replay_then_fuzz publish publish_fuzz_replay publish_fuzz "$root/tests/pagewright/fuzz_publish/regressions" -max_len=4096
}
fuzz_search() {
  # A package item store of either kind: both searches and every entry's
  # memo split and thumbnail decode.
  replay_then_fuzz search search_fuzz_replay search_fuzz "$root/tests/pagewright/fuzz_search/regressions" -max_len=32768
}
fuzz_sql() {
  replay_then_fuzz sql sql_fuzz_replay sql_fuzz "$root/tests/keelbase/fuzz/sql-regressions" -max_len=4096
}
fuzz_data() {
  replay_then_fuzz data data_fuzz_replay data_fuzz "$root/tests/keelbase/fuzz/data-regressions" -max_len=8192
}
fuzz_page() {
  # Each input as a whole page file and as the item "Page" of a package.
  replay_then_fuzz page page_fuzz_replay page_fuzz "$root/tests/sheetcraft/fuzz_page/regressions"
}
fuzz_snapshot() {
  # A class byte, then the stored text of a property snapshot; the same
  # bytes through the serializer with the page library's allow-list.
  replay_then_fuzz snapshot snapshot_fuzz_replay snapshot_fuzz "$root/tests/sheetcraft/fuzz_snapshot/regressions" -max_len=65536
}
fuzz_designer() {
  # The item "Page" of a page file, read and loaded into a designer in edit
  # and then view mode, each load's tick run.
  replay_then_fuzz designer designer_fuzz_replay designer_fuzz "$root/tests/sheetcraft/fuzz_designer/regressions" -max_len=65536
}
fuzz_clipboard() {
  # Another program's MIME types and bytes on the offscreen clipboard, with
  # and without our marker, mirrored and pasted into an edit-mode page; the
  # pasted text is drawn, filling Qt's font caches (tests/support/lsan.supp).
  replay_then_fuzz clipboard clipboard_fuzz_replay clipboard_fuzz "$root/tests/sheetcraft/fuzz_clipboard/regressions" -max_len=65536
}
fuzz_drop() {
  # Hostile drag data offered and dropped onto a small edit-mode page.
  replay_then_fuzz drop drop_fuzz_replay drop_fuzz "$root/tests/sheetcraft/fuzz_drop/regressions" -max_len=65536
}
fuzz_remotename() {
  # A remote name from page content through the check and the cache names.
  replay_then_fuzz remotename remotename_fuzz_replay remotename_fuzz "$root/tests/sheetcraft/fuzz_remotename/regressions" -max_len=8192
}
fuzz_image() {
  # Qt converts and scales big pictures on its thread pool, and with those
  # threads about LeakSanitizer's tracer now and then fails ("Tracer caught
  # signal 11", a fault of the tracer, not a leak). Leaks are not looked for
  # here: image_fuzz_replay checks the seeds and kept inputs for them in the
  # test suite.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    replay_then_fuzz image image_fuzz_replay image_fuzz "$root/tests/platform/fuzz_image/regressions" -detect_leaks=0 -max_len=65536
}
fuzz_metafile() {
  replay_then_fuzz metafile metafile_fuzz_replay metafile_fuzz "$root/tests/platform/fuzz_metafile/regressions" -max_len=65536
}
fuzz_gif() {
  replay_then_fuzz gif gif_fuzz_replay gif_fuzz "$root/tests/paintwell/fuzz_gif/regressions" -max_len=65536
}
fuzz_gifplayer() {
  replay_then_fuzz gifplayer gifplayer_fuzz_replay gifplayer_fuzz "$root/tests/media/fuzz_gifplayer/regressions" -max_len=65536
}
fuzz_musicstate() {
  replay_then_fuzz musicstate musicstate_fuzz_replay musicstate_fuzz "$root/tests/media/fuzz_musicstate/regressions" -max_len=16384
}
fuzz_slideid() {
  replay_then_fuzz slideid slideid_fuzz_replay slideid_fuzz "$root/tests/media/fuzz_slideid/regressions" -max_len=65536
}
fuzz_movie() {
  # A Flash movie's head for the UseNetwork bit, and its stopped copy.
  replay_then_fuzz movie movie_fuzz_replay movie_fuzz "$root/tests/media/fuzz_movie/regressions" -max_len=8192
}
fuzz_pagemodel() {
  # Random edit sequences, each step saved and read back equal (about one
  # sequence per two seconds).
  PW_PAGE_SEQUENCES=$(( seconds / 2 + 1 )) "$bin/sheetcraft_tests" --gtest_brief=1 --gtest_filter='PageProperty.*'
}

echo "Fuzzing ${#targets[@]} targets, $seconds s each, $jobs at a time"
declare -A names=()   # pid -> target
failed=()
# Reaps one finished target and reports it.
reap() {
  local pid status=0
  wait -n -p pid || status=$?
  local name=${names[$pid]}
  unset "names[$pid]"
  if [ "$status" -eq 0 ]; then
    echo "$name: $(grep -hE '^(stat::number_of_executed_units|Done [0-9]+ runs|\[  PASSED  \])' "$out/$name.log" | tr '\n' ' ')"
  else
    local kept
    kept=$(compgen -G "$out/$name-*-*" | grep -v -- '-corpus$' | tr '\n' ' ' || true)
    failed+=("$name (log $out/$name.log${kept:+; input kept: ${kept% }})")
    echo "== $name failed (exit $status); the end of $out/$name.log:"
    tail -n 40 "$out/$name.log"
  fi
}
for name in "${targets[@]}"; do
  [ "${#names[@]}" -ge "$jobs" ] && reap
  ( "fuzz_$name" ) >"$out/$name.log" 2>&1 &
  names[$!]=$name
done
while [ "${#names[@]}" -gt 0 ]; do reap; done

if [ "${#failed[@]}" -gt 0 ]; then
  # What failed and where its input was kept, also for the test command to
  # repeat after the tests.
  printf '%s\n' "${failed[@]}" >"$out/failed.txt"
  echo "Fuzzing failed:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "Fuzzing passed: ${#targets[@]} targets"
