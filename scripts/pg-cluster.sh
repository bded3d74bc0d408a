#!/usr/bin/env bash
# A throw-away PostgreSQL cluster (the tests', scripts/run-demo.sh --postgres).
#
#   pg-cluster.sh start RECORD   makes a cluster in a fresh temporary directory
#                                (initdb, a free port on 127.0.0.1, its unix
#                                socket in that directory), starts it and
#                                writes RECORD/conninfo (a libpq connection
#                                string for the superuser "dravel_test") and
#                                RECORD/location (the directory)
#   pg-cluster.sh stop RECORD    stops the cluster RECORD names and removes it
#
# PostgreSQL refuses to run as root: when the tests run as root the cluster
# belongs to "nobody". A start that fails removes what it made. A missing
# PostgreSQL fails the start; scripts/setup.sh installs it.
set -Eeuo pipefail

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
SUPERUSER=dravel_test

die() {
  echo "pg-cluster: $*" >&2
  exit 1
}

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 200); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  die "no free port on 127.0.0.1"
}

stop_dir() {
  local dir=$1
  [[ -d $dir ]] || return 0
  if [[ -f $dir/data/postmaster.pid ]]; then
    as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
      as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

start() {
  local record=$1
  [[ -x $PG_BIN/initdb && -x $PG_BIN/pg_ctl ]] || die "PostgreSQL 15 is not installed in $PG_BIN (scripts/setup.sh)"
  # A cluster left by an earlier run that did not stop goes first.
  [[ -f $record/location ]] && stop_dir "$(cat "$record/location")"
  rm -rf "$record"
  mkdir -p "$record"
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/dravel-pg.XXXXXX")
  echo "$dir" >"$record/location"
  trap 'cat "$dir/server.log" >&2 2>/dev/null || true; stop_dir "$dir"; rm -rf "$record"' ERR
  [[ $(id -u) -eq 0 ]] && chown nobody:nogroup "$dir"
  as_owner "$PG_BIN/initdb" -D "$dir/data" -U "$SUPERUSER" --auth=trust -E UTF8 --locale=C -N >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; false; }
  local port
  port=$(free_port)
  # Durability off: the data live as long as the test run.
  as_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o \
    "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c fsync=off \
     -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" >/dev/null
  trap - ERR
  echo "host=$dir port=$port user=$SUPERUSER dbname=postgres" >"$record/conninfo"
}

case ${1:-} in
  start) start "${2:?record directory}" ;;
  stop)
    record=${2:?record directory}
    [[ -f $record/location ]] && stop_dir "$(cat "$record/location")"
    rm -rf "$record"
    ;;
  *) die "usage: pg-cluster.sh start|stop RECORD" ;;
esac
