#!/usr/bin/env bash
# The document name check on a small tree of its own: a name that leads
# somewhere passes, a moved file's old name, named or linked, fails with
# its line.
set -euo pipefail
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools" "$tree/lib/model" "$tree/bench"
touch "$tree/tools/run.sh" "$tree/lib/model/Page.h" "$tree/bench/render_bench.cpp"
cat >"$tree/README.md" <<'DOC'
Run `tools/run.sh`; see [the model](lib/model/Page.h), `bench/render_bench`,
and `build/bin/pagewright`, `Files/Users/`, `~/.config/x/` (not of the tree).
DOC
printf 'The page: `model/Page.h`; [the map](../README.md), [notes](notes.md).\n' >"$tree/lib/README.md"
touch "$tree/lib/notes.md"
python3 "$check" "$tree"

mv "$tree/lib/model/Page.h" "$tree/lib/model/Sheet.h"
mv "$tree/lib/notes.md" "$tree/lib/NOTES.md"
if output="$(python3 "$check" "$tree")"; then
  echo "a moved file's old name passed the check" >&2
  exit 1
fi
grep -qx 'README.md:1: no such file or folder: lib/model/Page.h' <<<"$output"
grep -qx 'lib/README.md:1: no such file or folder: model/Page.h' <<<"$output"
grep -qx 'lib/README.md:1: no such file or folder: notes.md' <<<"$output"
echo "the check finds the moved files' names"
