#!/usr/bin/env bash
# The plain HTTP downloads beside curl, against nginx serving one folder
# with keep-alive on:
#   bench/http/download.sh [BUILD_DIR] [ROUNDS]   (default build-bench, Release,
#                                                  -DPW_BUILD_BENCH=ON; 5 rounds)
# Needs nginx and curl (tools/setup-debian.sh --bench). Each round runs, in
# turn, our downloaders (bench/http/download_bench.cpp), bare Qt network
# access doing the same work, and curl, each download checked against its
# file:
#   - 1,000 files of 1 KiB: 1,000 downloaders of type 3 started together,
#     beside curl --parallel --parallel-max 6;
#   - one file of 256 MiB: a downloader of type 2 until it completes,
#     beside curl -o; with the growth of our peak RSS.
# It prints the medians over the rounds of the paired ratios and the goals.
set -euo pipefail
export LC_ALL=C  # a "." in $EPOCHREALTIME

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build-bench}" && pwd)"
rounds="${2:-5}"
[ "$rounds" -ge 5 ] 2>/dev/null || { echo "at least 5 rounds" >&2; exit 2; }
bench="$build/bin/http_download_bench"
[ -x "$bench" ] || { echo "no $bench: build the http_download_bench target first" >&2; exit 2; }
for tool in nginx curl; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "$tool is missing: tools/setup-debian.sh --bench" >&2; exit 2; }
done
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"
chmod 755 "$work"
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

site="$work/site"
mkdir -p "$site/k"
for i in $(seq 0 999); do head -c 1024 /dev/urandom >"$site/k/$(printf %04d "$i").bin"; done
head -c $((256 << 20)) /dev/urandom >"$site/big.bin"
chmod -R a+rX "$site"

port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  keepalive_timeout 60;
  keepalive_requests 100000;
  client_body_temp_path $work/client_body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  types { application/octet-stream bin; }
  server {
    listen 127.0.0.1:$port;
    root $site;
  }
}
CONF
"$nginx_bin" -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
base="http://127.0.0.1:$port"
for _ in $(seq 100); do curl -s -o /dev/null "$base/big.bin" -r 0-0 && break; sleep 0.1; done

: >"$work/curl-small.cfg"
for i in $(seq 0 999); do
  name="$(printf %04d "$i").bin"
  printf 'url = "%s/k/%s"\noutput = "%s/out/k/%s"\n' "$base" "$name" "$work" "$name" >>"$work/curl-small.cfg"
done

curl_small() {
  rm -rf "$work/out"; mkdir -p "$work/out/k"
  # Bash's own clock: a program started to read one would add its start-up to curl's time.
  local t0 t1; t0="$EPOCHREALTIME"
  curl -s --no-progress-meter --fail --parallel --parallel-max 6 -K "$work/curl-small.cfg"
  t1="$EPOCHREALTIME"
  diff -r "$site/k" "$work/out/k" >/dev/null || { echo "curl: a small file differs" >&2; exit 1; }
  python3 -c "print($t1 - $t0)"
}
curl_large() {
  rm -rf "$work/out"; mkdir -p "$work/out"
  local t0 t1; t0="$EPOCHREALTIME"
  curl -s --fail -o "$work/out/big.bin" "$base/big.bin"
  t1="$EPOCHREALTIME"
  cmp -s "$site/big.bin" "$work/out/big.bin" || { echo "curl: the large file differs" >&2; exit 1; }
  rm -f "$work/out/big.bin"
  python3 -c "print($t1 - $t0)"
}

: >"$work/results"
for round in $(seq "$rounds"); do
  ours_small="$("$bench" small "$base" "$site")"
  qt_small="$("$bench" qt-small "$base" "$site")"
  curl_small_s="$(curl_small)"
  ours_large="$("$bench" large "$base" "$site")"
  qt_large="$("$bench" qt-large "$base" "$site")"
  curl_large_s="$(curl_large)"
  echo "$round ${ours_small% *} ${qt_small% *} $curl_small_s ${ours_large% *} ${qt_large% *} $curl_large_s ${ours_large#* }" >>"$work/results"
  echo "round $round: small ours ${ours_small% *} s, bare Qt ${qt_small% *} s, curl $curl_small_s s;" \
       "large ours ${ours_large% *} s, bare Qt ${qt_large% *} s, curl $curl_large_s s, peak RSS growth ${ours_large#* } MiB"
done

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [list(map(float, line.split()[1:])) for line in open(sys.argv[1]) if line.strip()]
def median(f): return statistics.median(f(r) for r in rows)
small_curl = median(lambda r: r[0] / r[2]); small_qt = median(lambda r: r[0] / r[1])
large_curl = median(lambda r: r[3] / r[5]); large_qt = median(lambda r: r[3] / r[4])
rss = max(r[6] for r in rows)
print(f"1,000 x 1 KiB: ours/curl {small_curl:.2f} (goal 4), ours/bare Qt {small_qt:.2f} (goal 1.25)")
print(f"256 MiB file:  ours/curl {large_curl:.2f} (goal 1.3), ours/bare Qt {large_qt:.2f} (goal 1.1), "
      f"peak RSS growth {rss:.1f} MiB (goal 64)")
PY
