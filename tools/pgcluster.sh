#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests, made from Debian's
# postgresql-15 (found in its own binary folder, not on the search path).
#
#   tools/pgcluster.sh start STATE   stops and removes the cluster an earlier
#                                    STATE names (a run that was killed),
#                                    makes a new one and writes STATE
#   tools/pgcluster.sh stop STATE    stops it and removes everything
#
# The cluster lives in a private temporary folder and listens on a Unix
# socket there only (no TCP at all), with scram-sha-256 passwords for a role
# and password made per run. initdb refuses root, so a root run makes and
# starts it as the postgres system user. It holds a template database with
# the Shop schema (tools/shopdemo/shop-schema.sql), from which each test
# makes a database of its own. STATE, readable by its owner only, hands the
# socket folder, role, password and template name to the tests: ctest runs
# every test case in a process of its own, so the environment cannot.
# Without the server binaries STATE says so and the tests that need the
# cluster skip; a cluster that fails to start fails the run.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
bin=/usr/lib/postgresql/15/bin
command="${1:?start or stop}"
state="${2:?the state file}"
template=pw_shop_template

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_cluster() {
  [ -f "$state" ] || return 0
  local folder
  folder="$(sed -n 's/^folder=//p' "$state")"
  case "$folder" in
    /tmp/pw-pgcluster.*)
      if [ -d "$folder/data" ]; then
        as_owner "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
      fi
      rm -rf "$folder"
      ;;
  esac
  rm -f "$state"
}

case "$command" in
  stop)
    stop_cluster
    exit 0
    ;;
  start) ;;
  *)
    echo "usage: $0 start|stop STATE" >&2
    exit 2
    ;;
esac

stop_cluster
mkdir -p "$(dirname "$state")"
if [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ] || [ ! -x "$bin/psql" ]; then
  (umask 077 && echo "missing=$bin" >"$state")
  echo "PostgreSQL 15 is not installed ($bin); the tests that need it skip." >&2
  exit 0
fi

folder="$(mktemp -d /tmp/pw-pgcluster.XXXXXX)"
# Written first, so that a failure from here on is cleaned up by stop.
(umask 077 && echo "folder=$folder" >"$state")
trap 'status=$?; [ $status -eq 0 ] || { [ -f "$folder/log" ] && tail -20 "$folder/log" >&2; stop_cluster; }' EXIT
chmod 711 "$folder"
role="pw_$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')"
password="$(head -c 24 /dev/urandom | base64 | tr -d '/+=\n')"

mkdir "$folder/socket" "$folder/data"
chmod 700 "$folder/data"
(umask 077 && printf '%s\n' "$password" >"$folder/pwfile")
if [ "$(id -u)" -eq 0 ]; then chown postgres "$folder/socket" "$folder/data" "$folder/pwfile"; fi
as_owner "$bin/initdb" -D "$folder/data" -U "$role" --pwfile="$folder/pwfile" -A scram-sha-256 \
  -E UTF8 --locale=C --no-sync >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
rm -f "$folder/pwfile"
if [ "$(id -u)" -eq 0 ]; then touch "$folder/log" && chown postgres "$folder/log"; fi
as_owner "$bin/pg_ctl" -D "$folder/data" -w -t 60 -l "$folder/log" \
  -o "-c listen_addresses='' -k $folder/socket -c fsync=off -c full_page_writes=off -c max_connections=100" \
  start >/dev/null

psql() {
  PGPASSWORD="$password" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$folder/socket" -U "$role" "$@"
}
psql -d postgres -c "CREATE DATABASE $template"
psql -d "$template" -f "$root/tools/shopdemo/shop-schema.sql" >/dev/null

(umask 077 && cat >"$state" <<STATE
folder=$folder
socket=$folder/socket
role=$role
password=$password
template=$template
STATE
)
