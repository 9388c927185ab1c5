#!/usr/bin/env bash
# Writes the sample page (tools/samplepage) into FOLDER and renders it
# without a display to OUT.png (default FOLDER.png):
#   render-sample.sh BINDIR FOLDER [OUT.png]
set -euo pipefail
bin="$1"
folder="$2"
out="${3:-$folder.png}"
page="$("$bin/samplepage" "$folder")"
"$bin/pgtool" render "$page" "$out" --root "$folder"
