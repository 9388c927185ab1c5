#!/usr/bin/env bash
# Sets up, builds the program and its tools, and runs them on the bundled sample.
# Any step that fails (the build, a tool, a shot not written) ends it with
# a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
# Optimised, without debug information (nothing here reads it); clang and lld
# build it in about two thirds of gcc's time. Every source is compiled on its
# own (no unity batches, no precompiled header), so each must include what
# it uses.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld -DPW_BUILD_TESTS=OFF >/dev/null
cmake --build build
bin=build/bin

"$bin/pwtext" encode samples/welcome.txt build/welcome.gbk
"$bin/pwtext" decode build/welcome.gbk

# A package of the samples: every file stored raw, compressed with a CRC, and
# enciphered under a secret key; then listed, and one item read back.
package=build/samples.pgst
rm -f "$package"
for file in samples/*; do
  name="$(basename "$file")"
  "$bin/pgtool" add "$package" "$name" "$file" --flags 0
  "$bin/pgtool" add "$package" "zlib\\$name" "$file" --flags 1 --crc
  "$bin/pgtool" add "$package" "secret\\$name" "$file" --flags 2 --secret sample-key
done
echo "pgtool ls $package:"
"$bin/pgtool" ls "$package"
"$bin/pgtool" cat "$package" 'secret\welcome.txt' --secret sample-key | cmp - samples/welcome.txt
echo "pgtool cat gives back samples/welcome.txt byte for byte"

# The sample page (tools/samplepage: every kind that draws, its pictures
# drawn by the generator), written into the program's data root and
# rendered without a display.
bash tools/render-sample.sh "$bin" "$bin/Files" build/sample.png
echo "pgtool rendered the sample page $bin/Files/sample.pg to build/sample.png"

# The sample page's folder served by the project's server and fetched back
# with the remote-call client over the binary protocol (tools/pwfetch):
# whole, then resumable in small chunks; each copy compared with its file.
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$bin/pwfetch" serve "$bin/Files" --port "$port" >build/pwfetch-serve.log 2>&1 &
serve_pid=$!
trap 'kill "$serve_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q ready build/pwfetch-serve.log 2>/dev/null && break; sleep 0.1; done
names=()
while IFS= read -r -d '' f; do names+=("$(basename "$f")"); done < <(find "$bin/Files" -maxdepth 1 -type f -print0)
rm -rf build/fetched build/fetched-resumed
"$bin/pwfetch" get "127.0.0.1:$port" "${names[@]}" --to build/fetched
"$bin/pwfetch" get "127.0.0.1:$port" "${names[@]}" --to build/fetched-resumed --resume --chunk 4096
# The same page over plain HTTP with the URL downloader, every status printed.
rm -rf build/fetched-url
"$bin/pwfetch" url "http://127.0.0.1:$port/sample.pg" --to build/fetched-url
kill "$serve_pid"
trap - EXIT
cmp "$bin/Files/sample.pg" build/fetched-url/sample.pg
for name in "${names[@]}"; do
  cmp "$bin/Files/$name" "build/fetched/$name"
  cmp "$bin/Files/$name" "build/fetched-resumed/$name"
done
echo "pwfetch fetched the sample page's ${#names[@]} files from its own server, whole and resumable, byte for byte"
echo "pwfetch url fetched sample.pg over plain HTTP byte for byte"

# The layer library's sample tree (tools/layerdemo) and a small tree on a
# work space on a fake host window, rendered without a display.
"$bin/layerdemo" build/layers.png build/workspace.png
echo "layerdemo rendered the sample layer tree to build/layers.png and a work space's window to build/workspace.png"

# The brush sample sheet (tools/brushdemo): every brush kind and wrap mode,
# a blend and a preset, a widened and a warped path, a text outline and two
# spot lights.
"$bin/brushdemo" build/brushes.png
echo "brushdemo drew the brush sample sheet to build/brushes.png"

# The sample data library Shop (tools/shopdemo): each class's property list
# with its captions, SELECT and GROUP BY lists, and its tables, every ProgID
# looked up again; then a sample query's texts for the database and for a
# record-set filter; then, on build/shop.db made anew with the Shop tables
# and rows, customers with their orders, orders filtered and sorted, and an
# update's count; then the same through the data objects (one query tree, a
# filtered and sorted result set, the distinct notes).
echo "shopdemo:"
"$bin/shopdemo" --file build/shop.db --create
# The order form: the first order written into a form of the control layer,
# pictured to build/shop-form.png, changed and read back into the row.
"$bin/shopdemo" --file build/shop.db --form build/shop-form.png

# The program on the sample page: in its window when there is a display,
# else the main window showing the page, saved without one. A file named by
# one digit in the install folder turns page transitions on, so the
# sample's button opens its home page with one.
touch "$bin/2"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The program starts with its login: the first user is added here, the
  # password typed at the terminal (never written anywhere else).
  if [ -z "$("$bin/pagewright-host" list)" ]; then
    if [ -t 0 ]; then
      echo "pagewright-host has no user yet: add \"${USER:-$(id -un)}\" (type the password twice)"
      "$bin/pagewright-host" useradd "${USER:-$(id -un)}"
    else
      echo "pagewright asks for a login: first run  $bin/pagewright-host useradd NAME"
    fi
  fi
  echo "pagewright shows the sample page $bin/Files/sample.pg: click \"下一页 Next\" or the hot area at the right"
  echo "(the mouse pointer becomes a hand over it), then \"返回 Back\"; the buttons at its foot show what the"
  echo "program plays (README.md says what each shows); close the window to end"
  "$bin/pagewright" "$bin/Files/sample.pg"
else
  "$bin/pagewright" "$bin/Files/sample.pg" --screenshot build/sample-window.png
  echo "pagewright showed the sample page in its window and saved it to build/sample-window.png"
  rm -rf build/sample-shots
  bash tools/sample-shots.sh "$bin" build/sample-shots
  # Every page of the set has its shot.
  for page in "$bin/Files/sample.pg" "$bin"/Files/Users/*.pg; do
    name="$(basename "$page" .pg)"
    [ "$name" = animation ] && name=animation-1
    if ! [ -s "build/sample-shots/$name.png" ]; then
      echo "no shot of $page in build/sample-shots/" >&2
      exit 1
    fi
  done
  echo "pagewright showed every page of the sample set and saved them to build/sample-shots/"
fi
