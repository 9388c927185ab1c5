#!/usr/bin/env bash
# The document name check on a small tree of its own: a name that leads
# somewhere passes, a moved file's old name, named from the root, from the
# library a docs/ document is about or from the document's folder, or
# linked, fails with its line, as does a name under a top folder that went
# away. Then the project's own documents in a copy of the tree (symbolic
# links to its files): a file docs/keelbase.md names from its library moved.
#   check-doc-paths-test.sh CHECK ROOT
set -euo pipefail
check="$1" root="$2"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tools" "$tree/lib/model" "$tree/bench" "$tree/docs"
touch "$tree/tools/run.sh" "$tree/lib/model/Page.h" "$tree/bench/render_bench.cpp"
cat >"$tree/README.md" <<'DOC'
Run `tools/run.sh`; see [the model](lib/model/Page.h), `bench/render_bench`,
and `build/bin/pagewright`, `Files/Users/`, `~/.config/x/` (not of the tree).
DOC
printf 'The page: `model/Page.h`; [the map](../README.md), [notes](notes.md).\n' >"$tree/lib/README.md"
touch "$tree/lib/notes.md"
printf 'The library'"'"'s page: `model/Page.h`, kept under `Users/NAME/`.\n' >"$tree/docs/lib.md"
python3 "$check" "$tree"

mv "$tree/lib/model/Page.h" "$tree/lib/model/Sheet.h"
mv "$tree/lib/notes.md" "$tree/lib/NOTES.md"
mv "$tree/bench" "$tree/benchmarks"
if output="$(python3 "$check" "$tree")"; then
  echo "a moved file's old name passed the check" >&2
  exit 1
fi
grep -qx 'README.md:1: no such file or folder: lib/model/Page.h' <<<"$output"
grep -qx 'README.md:1: no such file or folder: bench/render_bench' <<<"$output"
grep -qx 'lib/README.md:1: no such file or folder: model/Page.h' <<<"$output"
grep -qx 'lib/README.md:1: no such file or folder: notes.md' <<<"$output"
grep -qx 'docs/lib.md:1: no such file or folder: model/Page.h' <<<"$output"
[ "$(grep -c 'no such file' <<<"$output")" -eq 5 ] || { echo "$output" >&2; exit 1; }

copy="$tree/copy"
mkdir "$copy"
for entry in "$root"/* "$root"/.[!.]*; do
  case "${entry##*/}" in build* | .git) continue ;; esac
  cp -as "$entry" "$copy/"
done
python3 "$check" "$copy" >/dev/null
mv "$copy/keelbase/storage/MimeTable.h" "$copy/keelbase/storage/MediaTypes.h"
if output="$(python3 "$check" "$copy")"; then
  echo "moving a file docs/keelbase.md names from its library passed the check" >&2
  exit 1
fi
grep -qE '^docs/keelbase.md:[0-9]+: no such file or folder: storage/MimeTable.h$' <<<"$output"
echo "the check finds the moved files' names"
