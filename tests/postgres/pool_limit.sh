#!/usr/bin/env bash
# The pool of PostgreSQL connections, over the real server and client: a
# server with --db-pool 2 serves more client processes than that making
# calls at once, every call succeeds, and the cluster never sees more than two
# connections of the server to either database; clients that hold half-read
# queries keep the pool's two connections, so the next client's call fails
# after --db-pool-wait, and the server's log says why; the metrics count it.
#
#   pool_limit.sh DRAVEL_DEMO DRAVEL5 DRAVEL_CLIENT
# DRAVEL_TEST_PG names the file with the cluster's connection string.
set -euo pipefail

DEMO=$1 SERVER=$2 CLIENT=$3
ADMIN=$(cat "${DRAVEL_TEST_PG:?run through ctest}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/dravel-pg-pool.XXXXXX")
SUFFIX=$$
ROLE=pool_$SUFFIX
server_pid=""
watcher_pid=""
holders=()

cleanup() {
  for pid in "${holders[@]}" $watcher_pid $server_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

# shellcheck source=script_basics.sh
source "$(dirname "$0")/script_basics.sh"

client() { "$CLIENT" --server "$WORK/dir/Dravel5.ior" "$@"; }
# The most connections the server's role has to one database now.
connections() {
  psql "$ADMIN" -XAtqc "SELECT coalesce(max(n), 0) FROM (SELECT count(*) AS n FROM pg_stat_activity
                        WHERE usename = '$ROLE' GROUP BY datname) c"
}

"$DEMO" --postgres "$ADMIN" --db-name "pool_db_$SUFFIX" --dbu-name "pool_dbu_$SUFFIX" --role "$ROLE" \
  "$WORK/dir" >/dev/null || fail "dravel-demo --postgres"

# Starts the server with a pool of 2 and the wait $1; waits for its IOR file.
start_server() {
  if [[ -n $server_pid ]]; then
    kill "$server_pid"
    wait "$server_pid" || true
  fi
  rm -f "$WORK/dir/Dravel5.ior"
  (cd "$WORK/dir" && exec "$SERVER" -ORBendPoint giop:tcp:127.0.0.1:0 --http 127.0.0.1:0 --db-pool 2 \
    --db-pool-wait "$1" >"$WORK/server.log" 2>&1) &
  server_pid=$!
  for _ in $(seq 1 600); do
    [[ -s $WORK/dir/Dravel5.ior ]] && break
    kill -0 "$server_pid" 2>/dev/null || fail "the server ended at its start"
    sleep 0.1
  done
  [[ -s $WORK/dir/Dravel5.ior ]] || fail "the server did not start"
  http=$(sed -n 's|^Dravel5: metrics and status on http://\([^/]*\)/$|\1|p' "$WORK/server.log")
  [[ -n $http ]] || fail "no metrics address in the log"
}

# Eight clients at once, each with calls on both databases, while the
# cluster's connections are counted. Each fetch reads its rows whole in one
# packet, so no query stands open between calls; a call waits as long as the
# others' calls take (the wait only bounds it).
start_server 120
(
  most=0
  while :; do
    n=$(connections)
    ((n > most)) && most=$n && echo "$most" >"$WORK/most"
    sleep 0.05
  done
) &
watcher_pid=$!
load=()
for i in $(seq 1 8); do
  client fetch AdHocProvider -- update AdHocProvider --where P0=$i --set P1=Pooled$i \
    -- fetch AdHocProvider --where P0=$i -- providers >"$WORK/load$i.out" 2>&1 &
  load+=($!)
done
for i in "${!load[@]}"; do
  wait "${load[$i]}" || fail "client $((i + 1)) of the load failed: $(cat "$WORK/load$((i + 1)).out")"
done
sleep 0.2
kill "$watcher_pid"
wait "$watcher_pid" 2>/dev/null || true
watcher_pid=""
most=$(cat "$WORK/most" 2>/dev/null || echo 0)
((most >= 1 && most <= 2)) || fail "the cluster saw $most connections to one database, the pool has 2"
for i in $(seq 1 8); do
  grep -q "^$i,Pooled$i," "$WORK/load$i.out" || fail "client $i's edit: $(cat "$WORK/load$i.out")"
done

# Two clients leave a query half-read: each keeps a connection of DB. (A
# query whose rows all come in the server's first read of 1000 keeps none.)
start_server 3
for i in 1 2; do
  # The client itself in the background (not a shell around it), so that a kill reaches it.
  "$CLIENT" --server "$WORK/dir/Dravel5.ior" sql AdHocProvider "SELECT b0.* FROM b0, generate_series(1, 50) x" \
    -- fetch AdHocProvider --packet 10 --limit 10 -- sleep 60 >"$WORK/hold$i.out" 2>&1 &
  holders+=($!)
done
for i in 1 2; do
  for _ in $(seq 1 300); do
    [[ $(wc -l <"$WORK/hold$i.out") -ge 11 ]] && break
    sleep 0.1
  done
  [[ $(wc -l <"$WORK/hold$i.out") -ge 11 ]] || fail "holder $i did not read its first rows: $(cat "$WORK/hold$i.out")"
done
if client fetch AdHocProvider >"$WORK/late.out" 2>&1; then fail "a third query got a connection past the pool"; fi
grep -q 'event=pool-timeout alias=DB pool=2 wait_s=3' "$WORK/server.log" || fail "no pool-timeout line"
grep -q 'No free connection to database DB within 3 s (pool of 2)' "$WORK/server.log" || fail "no failed call's text"
# The metrics page over bash's own TCP: HTTP/1.0, the server closes after it.
exec 3<>"/dev/tcp/${http%:*}/${http##*:}" || fail "no metrics endpoint at $http"
printf 'GET /metrics HTTP/1.0\r\nHost: %s\r\n\r\n' "$http" >&3
tr -d '\r' <&3 >"$WORK/metrics"
exec 3<&-
grep -q '^dravel_db_pool_timeouts_total{alias="DB"} [1-9]' "$WORK/metrics" || fail "timeouts: $(grep pool "$WORK/metrics")"
grep -q '^dravel_db_pool_in_use{alias="DB"} 2' "$WORK/metrics" || fail "in use: $(grep pool "$WORK/metrics")"
grep -q '^dravel_db_pool_size{alias="DB"} 2' "$WORK/metrics" || fail "size: $(grep pool "$WORK/metrics")"

# A holder that goes gives its connection back: the next client is served.
kill "${holders[0]}"
wait "${holders[0]}" 2>/dev/null || true
# The server sees the connection end and drops the object, its query and
# its hold on the connection.
for _ in $(seq 1 20); do
  client fetch AdHocProvider --where P0=1 >"$WORK/after.out" 2>&1 && break
  sleep 0.2
done
grep -q "^1,Pooled1," "$WORK/after.out" || fail "after a holder went: $(cat "$WORK/after.out")"
echo "PASS"
