#!/usr/bin/env bash
# The demo on PostgreSQL, end to end: dravel-demo --postgres builds the
# databases in the test run's cluster with a role of least privilege; the
# real server refuses the cluster's superuser, starts on the demo's role,
# and the real client reads, changes and rebuilds through it.
#
#   demo_walkthrough.sh DRAVEL_DEMO DRAVEL5 DRAVEL_CLIENT
# DRAVEL_TEST_PG names the file with the cluster's connection string.
set -euo pipefail

DEMO=$1 SERVER=$2 CLIENT=$3
ADMIN=$(cat "${DRAVEL_TEST_PG:?run through ctest}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/dravel-pg-demo.XXXXXX")
SUFFIX=$$
server_pid=""

cleanup() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# shellcheck source=script_basics.sh
source "$(dirname "$0")/script_basics.sh"

# Starts the server in the working directory; waits for its IOR file or its end.
start_server() {
  rm -f "$WORK/dir/Dravel5.ior"
  (cd "$WORK/dir" && exec "$SERVER" -ORBendPoint giop:tcp:127.0.0.1:0 "$@" >"$WORK/server.log" 2>&1) &
  server_pid=$!
  for _ in $(seq 1 600); do
    [[ -s $WORK/dir/Dravel5.ior ]] && return 0
    kill -0 "$server_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  fail "the server did not start"
}

client() { "$CLIENT" --server "$WORK/dir/Dravel5.ior" "$@"; }

"$DEMO" --postgres "$ADMIN" --db-name "walk_db_$SUFFIX" --dbu-name "walk_dbu_$SUFFIX" --role "walk_$SUFFIX" \
  "$WORK/dir" >/dev/null || fail "dravel-demo --postgres"
grep -q "^DB=.*dbname='walk_db_$SUFFIX' user='walk_$SUFFIX'" "$WORK/dir/engine.conf" || fail "engine.conf: $(cat "$WORK/dir/engine.conf")"

# The cluster's superuser is refused, unless the operator says so.
cp "$WORK/dir/engine.conf" "$WORK/engine.conf.role"
sed -i "s/user='walk_$SUFFIX'/user='dravel_test'/" "$WORK/dir/engine.conf"
if start_server; then fail "the server started on a superuser"; fi
wait "$server_pid" && fail "the refused start ended with 0" || true
server_pid=""
grep -q "Database DB: the role dravel_test is a superuser" "$WORK/server.log" || fail "no refusal text"
start_server --allow-superuser || fail "--allow-superuser did not start the server"
kill "$server_pid"
wait "$server_pid" || true
server_pid=""

# The demo's role serves.
cp "$WORK/engine.conf.role" "$WORK/dir/engine.conf"
start_server || fail "the server did not start on the demo's role"
[[ $(client providers | wc -l) -eq 32 ]] || fail "providers: $(client providers | wc -l)"
rows=$(client fetch AdHocProvider | wc -l)
[[ $rows -eq 61 ]] || fail "AdHocProvider: $rows lines, not a heading and 60 rows"
client update AdHocProvider --where P0=1 --set P1=Walkthrough | grep -q "1 change applied" || fail "update"
client fetch AdHocProvider | grep -q "^1,Walkthrough," || fail "the update did not stay"
client rebuild 1:2 3:4 5:6 | grep -q "rebuilt with 3 rows" || fail "rebuild"
echo "PASS"
