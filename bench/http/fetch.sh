#!/usr/bin/env bash
# pwfetch (the remote-call client over the binary protocol) beside curl
# fetching the same files from nginx, both on loopback serving one folder:
#   bench/http/fetch.sh [BUILD_DIR] [ROUNDS]   (default build-bench, Release,
#                                               -DPW_BUILD_BENCH=ON; 5 rounds)
# Needs nginx and curl (tools/setup-debian.sh --bench). Scenarios: one file
# of 256 MiB fetched whole (FileGet) and resumable in 2 MiB chunks, and
# 1,000 files of 1 KiB over one kept connection (one pwfetch run, one curl
# run). Round after round the two take turns to go first; every download is
# compared with its file. Prints the medians of the paired time ratios with
# their goals, pwfetch's peak RSS, and, for comparison, curl fetching the
# same files from the project's server over HTTP (a new connection each).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build-bench}" && pwd)"
rounds="${2:-5}"
[ "$rounds" -ge 5 ] 2>/dev/null || { echo "at least 5 rounds" >&2; exit 2; }
pwfetch="$build/bin/pwfetch"
[ -x "$pwfetch" ] || { echo "no $pwfetch: build the pwfetch target first" >&2; exit 2; }
for tool in nginx curl; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "$tool is missing: tools/setup-debian.sh --bench" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 2; }
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

work="$(mktemp -d)"
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

site="$work/site"
mkdir -p "$site/many"
head -c $((256 << 20)) /dev/urandom >"$site/big.bin"
python3 - "$site/many" <<'PY'
import os, sys
for i in range(1000):
    with open(os.path.join(sys.argv[1], "f%04d.bin" % i), "wb") as f:
        f.write(os.urandom(1024))
PY
chmod -R a+rX "$site"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
nginx_port="$(free_port)"
cat >"$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  keepalive_timeout 65;
  keepalive_requests 100000;
  client_body_temp_path $work/client_body;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  types { application/octet-stream bin; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $site;
  }
}
CONF
"$nginx_bin" -p "$work" -c "$work/nginx.conf" &
pids+=($!)
"$pwfetch" serve "$site" --port 0 >"$work/serve.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "^ready" "$work/serve.out" 2>/dev/null && break; sleep 0.1; done
our_port="$(sed -n 's/^ready on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/serve.out")"
[ -n "$our_port" ] || { echo "pwfetch serve did not start" >&2; cat "$work/serve.out" >&2; exit 1; }
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$nginx_port/many/f0000.bin" && break; sleep 0.1; done

many=()
for i in $(seq 0 999); do many+=("many/$(printf 'f%04d.bin' "$i")"); done
curl_config() {  # port folder: one curl run, every small file
  local port="$1" out="$2"
  for name in "${many[@]}"; do
    printf 'url = "http://127.0.0.1:%s/%s"\noutput = "%s/%s"\n' "$port" "$name" "$out" "${name#many/}"
  done
}
curl_config "$nginx_port" "$work/out-curl" >"$work/curl-nginx.cfg"
curl_config "$our_port" "$work/out-curl" >"$work/curl-ours.cfg"

# Wall seconds (and peak RSS in KiB) of one command into "$work/t".
timed() { /usr/bin/time -f "%e %M" -o "$work/t" "$@" >/dev/null; }
compare() {  # scenario folder
  if [ "$1" = many ]; then
    for name in "${many[@]}"; do cmp -s "$site/$name" "$2/${name#many/}" || { echo "$2/${name#many/} differs" >&2; exit 1; }; done
  else
    cmp -s "$site/big.bin" "$2/big.bin" || { echo "$2/big.bin differs" >&2; exit 1; }
  fi
}
ours() {  # scenario
  rm -rf "$work/out-pw"
  case "$1" in
    whole) timed "$pwfetch" get "127.0.0.1:$our_port" big.bin --to "$work/out-pw" ;;
    resume) timed "$pwfetch" get "127.0.0.1:$our_port" big.bin --to "$work/out-pw" --resume --chunk $((2 << 20)) ;;
    many) timed "$pwfetch" get "127.0.0.1:$our_port" "${many[@]}" --to "$work/out-pw" ;;
  esac
  compare "$1" "$work/out-pw"
  cat "$work/t"
}
peer() {  # scenario [config]: curl from nginx, one run, one kept connection
  rm -rf "$work/out-curl"
  mkdir -p "$work/out-curl"
  if [ "$1" = many ]; then
    timed curl -s -K "${2:-$work/curl-nginx.cfg}"
  else
    timed curl -s -o "$work/out-curl/big.bin" "http://127.0.0.1:${2:-$nginx_port}/big.bin"
  fi
  compare "$1" "$work/out-curl"
  cat "$work/t"
}

: >"$work/figures"
turn=0
for round in $(seq "$rounds"); do
  for scenario in whole resume many; do
    if [ $((turn % 2)) -eq 0 ]; then
      o=$(ours "$scenario"); p=$(peer "$scenario")
    else
      p=$(peer "$scenario"); o=$(ours "$scenario")
    fi
    turn=$((turn + 1))
    echo "$scenario $o $p" >>"$work/figures"
    echo "round $round: $scenario pwfetch $o curl $p (seconds, KiB)" >&2
  done
done
# For comparison: curl from the project's server over HTTP.
http_big=$(peer whole "$our_port" | cut -d' ' -f1)
http_many=$(peer many "$work/curl-ours.cfg" | cut -d' ' -f1)

python3 - "$work/figures" "$http_big" "$http_many" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    scenario, ours, rss, peer, _ = line.split()
    rows.setdefault(scenario, []).append((float(ours), int(rss), float(peer)))
goals = {"whole": 1.5, "resume": 2.0, "many": 3.0}
names = {"whole": "256 MiB, FileGet", "resume": "256 MiB, resumable 2 MiB chunks", "many": "1,000 files of 1 KiB"}
met = True
print("%-34s %10s %10s %8s %12s   (medians of %d rounds)" % ("scenario", "pwfetch s", "curl s", "ratio", "peak RSS", len(rows["whole"])))
peak = 0
for s in ("whole", "resume", "many"):
    r = rows[s]
    ratio = statistics.median(o / p for o, _, p in r if p > 0)
    top = max(m for _, m, _ in r) / 1024
    if s != "many":
        peak = max(peak, top)
    print("%-34s %10.3f %10.3f %8.2f %9.1f MiB   (goal ratio <= %.1f)"
          % (names[s], statistics.median(o for o, _, _ in r), statistics.median(p for _, _, p in r), ratio, top, goals[s]))
    met = met and ratio <= goals[s]
print("pwfetch peak RSS on the 256 MiB file: %.1f MiB   (goal < 64)" % peak)
met = met and peak < 64
print("curl from the project's server over HTTP (a new connection each): 256 MiB %s s, 1,000 files %s s" % (sys.argv[2], sys.argv[3]))
print("goals met" if met else "goals NOT met")
PY
