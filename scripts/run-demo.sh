#!/usr/bin/env bash
# Sets up, builds the server and starts it on the demo working directory:
# with its console window when a display is there, offscreen otherwise. Prints
# where clients connect. Arguments go to the server (ORB options such as
# -ORBendPoint giop:tcp::7000). Ctrl+C or SIGTERM stops it cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."

ROOT="$PWD"
POSTGRES=0
if [[ ${1:-} == --postgres ]]; then
  POSTGRES=1
  shift
fi

scripts/setup.sh
BUILD="build/release"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEL_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
# The demo working directory (DRAVEL_DEMO_DIR to choose another) is made
# once; later runs keep what the server wrote into it.
#
# --postgres (first argument): the databases on PostgreSQL instead, in a
# throw-away cluster of this run's own (scripts/pg-cluster.sh: initdb in the
# build tree, a free port on 127.0.0.1), made with the demo's data each run
# and stopped when the server ends; the server connects as the demo's role
# of least privilege.
if [[ $POSTGRES -eq 1 ]]; then
  DEMO_DIR="${DRAVEL_DEMO_DIR:-build/demo-work-pg}"
  PG_RECORD="$PWD/build/demo-pg-cluster"
  TMPDIR="$PWD/build" scripts/pg-cluster.sh start "$PG_RECORD"
  trap '"$ROOT/scripts/pg-cluster.sh" stop "$PG_RECORD"' EXIT
  "$BUILD/demo/dravel-demo" --postgres "$(cat "$PG_RECORD/conninfo")" "$DEMO_DIR"
else
  DEMO_DIR="${DRAVEL_DEMO_DIR:-build/demo-work}"
  if [[ ! -f "$DEMO_DIR/dir.txt" ]]; then
    "$BUILD/demo/dravel-demo" "$DEMO_DIR"
  fi
fi
DEMO_DIR="$(cd "$DEMO_DIR" && pwd)"
SERVER="$PWD/$BUILD/src/host/Dravel5"
CLIENT="$PWD/$BUILD/tools/dravel-client"

# Whether a window can be shown: a Wayland socket, a local X socket, or an X
# server that answers on its TCP port.
display_reachable() {
  if [[ -n "${WAYLAND_DISPLAY:-}" && -S "${XDG_RUNTIME_DIR:-/nonexistent}/${WAYLAND_DISPLAY}" ]]; then
    return 0
  fi
  [[ -n "${DISPLAY:-}" ]] || return 1
  local host="${DISPLAY%%:*}" number="${DISPLAY#*:}"
  number="${number%%.*}"
  [[ "$number" =~ ^[0-9]+$ ]] || return 1
  if [[ -z "$host" || "$host" == "unix" ]]; then
    [[ -S "/tmp/.X11-unix/X$number" ]]
    return
  fi
  timeout 2 bash -c "exec 3<>/dev/tcp/$host/$((6000 + number))" 2>/dev/null
}

if display_reachable; then
  echo "run-demo: the console window opens on ${WAYLAND_DISPLAY:-$DISPLAY}"
else
  export QT_QPA_PLATFORM=offscreen
  echo "run-demo: no display reachable: the console window runs offscreen"
fi

# The system's users read Russian: the demo server runs in the Russian locale
# that setup generates (DRAVEL_DEMO_LOCALE to choose another), so that its
# dates read 15.12.2024.
DEMO_LOCALE="${DRAVEL_DEMO_LOCALE:-ru_RU.UTF-8}"
# `locale` complains on standard error about a locale that is not installed.
if [[ -n $(LC_ALL="$DEMO_LOCALE" locale 2>&1 >/dev/null) ]]; then
  echo "run-demo: the locale $DEMO_LOCALE is not installed: the server runs in the environment's" >&2
  DEMO_LOCALE=""
fi

cd "$DEMO_DIR"
rm -f Dravel5.ior  # so that only this start's file counts
if [[ -n $DEMO_LOCALE ]]; then
  LANG="$DEMO_LOCALE" LC_ALL="$DEMO_LOCALE" "$SERVER" "$@" &
else
  "$SERVER" "$@" &
fi
server_pid=$!
trap 'kill -TERM "$server_pid" 2>/dev/null || true' INT TERM

# The server writes Dravel5.ior once it serves; catior reads the address out of it.
address=""
for _ in $(seq 1 300); do
  if ! kill -0 "$server_pid" 2>/dev/null; then
    wait "$server_pid" || exit $?
    exit 0
  fi
  if [[ -s Dravel5.ior ]]; then
    address="$(catior "$(cat Dravel5.ior)" 2>/dev/null | awk '$2 == "IIOP" { print $4 ":" $5; exit }')" || true
    [[ -n "$address" ]] && break
  fi
  sleep 0.1
done

cat <<EOF
run-demo: Dravel5 serves in $DEMO_DIR (pid $server_pid, locale ${DEMO_LOCALE:-of the environment})
  corbaloc:  corbaloc::1.2@${address:-?}/DravelFactory
  IOR file:  $DEMO_DIR/Dravel5.ior
  try:       $CLIENT --server $DEMO_DIR/Dravel5.ior providers
Stop it with Ctrl+C (or close its window).
EOF

# wait returns early when a trapped signal arrives: wait again for the end.
status=0
wait "$server_pid" || status=$?
if kill -0 "$server_pid" 2>/dev/null; then
  status=0
  wait "$server_pid" || status=$?
fi
exit "$status"
