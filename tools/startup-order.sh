#!/usr/bin/env bash
# Writes cmake/startup-order.txt: the functions of the project's libraries
# and program that start-up runs (pagewright showing the sample page until
# its screenshot is written, and two seconds of its rest), as callgrind
# lists them. Optimised builds lay these out together
# (PW_ORDER_STARTUP_CODE). Run it on an optimised build configured with
# -DPW_ORDER_STARTUP_CODE=OFF after changes to what start-up does; needs
# valgrind.
#   startup-order.sh [BUILD_DIR]   (default build-bench)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build-bench}" && pwd)"
bin="$build/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The sample goes to the program's own data root, as the start-up benchmark
# writes it, so that its pictures load.
mkdir -p "$bin/Files"
page="$("$bin/samplepage" "$bin/Files")"
# The program rests two seconds after its screenshot (--stay), so that what
# runs once the page shows (the still copies shared) is listed too; callgrind
# writes its counts when the program is stopped.
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/calls" \
    "$bin/pagewright" "$page" --screenshot "$work/shot.png" --stay >/dev/null 2>&1 &
program=$!
for _ in $(seq 1200); do test -s "$work/shot.png" && break; sleep 0.1; done
sleep 2
kill -TERM "$program"
wait "$program" || true
test -s "$work/shot.png"
# Callgrind names each object and function in full once, then by number.
awk -v build="$build/" '
function named(line,   id, name) {
    id = line; sub(/^\(/, "", id); sub(/\).*/, "", id)
    name = line; sub(/^\([0-9]+\) ?/, "", name)
    return id SUBSEP name
}
/^ob=/ || /^cob=/ {
    split(named(substr($0, index($0, "=") + 1)), p, SUBSEP)
    if (p[2] != "") objects[p[1]] = p[2]
    if ($0 ~ /^ob=/) current = objects[p[1]]
    next
}
/^fn=/ || /^cfn=/ {
    split(named(substr($0, index($0, "=") + 1)), p, SUBSEP)
    if (p[2] != "") functions[p[1]] = p[2]
    if ($0 ~ /^fn=/ && index(current, build) == 1) {
        name = functions[p[1]]
        sub(/'"'"'[0-9]+$/, "", name)
        if (name !~ /^0x/ && !(name in seen)) { seen[name] = 1; print name }
    }
}' "$work/calls" > "$work/order.txt"
# On a build ordered by GNU ld's script, valgrind names no object for the
# gathered section, so almost nothing is found: the list is kept as it is.
if [ "$(wc -l < "$work/order.txt")" -lt 100 ]; then
    echo "startup-order.sh: only $(wc -l < "$work/order.txt") functions found; use a build configured with -DPW_ORDER_STARTUP_CODE=OFF" >&2
    exit 1
fi
mv "$work/order.txt" "$here/cmake/startup-order.txt"
echo "$(wc -l < "$here/cmake/startup-order.txt") functions in cmake/startup-order.txt"
