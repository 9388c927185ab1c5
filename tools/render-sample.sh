#!/usr/bin/env bash
# Writes the sample page (tools/samplepage) into FOLDER and renders it
# without a display to FOLDER.png:  render-sample.sh BINDIR FOLDER
set -euo pipefail
bin="$1"
folder="$2"
page="$("$bin/samplepage" "$folder")"
"$bin/pgtool" render "$page" "$folder.png" --root "$folder"
