#!/usr/bin/env bash
# The benchmark, in one command: builds the release binaries, makes the large
# demo data, starts Dravel5 (offscreen), a PostgreSQL 15 server with the same
# B0 and a bare omniORB echo server, all on loopback (for the postgres group
# also a second Dravel5 whose databases are in that PostgreSQL), then runs each
# comparison A (ours) against B (the reference) in alternating rounds and
# writes the medians of the ratios A/B to bench/RESULTS.md. It also measures
# four curves (fetch time against rows, the first packet against the table's
# size, calls per second against clients, memory against server objects),
# writes their data to bench/plots/ and draws them there (bench/plot.py).
# Everything it started is stopped on exit. bench/README.md describes it all.
#
# Settings (environment):
#   DRAVEL_BENCH_BUILD    build directory (default build/bench)
#   DRAVEL_BENCH_ROWS     rows of B0 (default 100000)
#   DRAVEL_BENCH_ROUNDS   rounds of each comparison (default 5)
#   DRAVEL_BENCH_SECONDS  length of each timed call loop (default 3)
#   DRAVEL_BENCH_CLIENTS  clients in the connection comparison (default 100)
#   DRAVEL_BENCH_OBJECTS  server objects in the memory figure (default 1000)
#   DRAVEL_BENCH_SERVERS_CLIENTS clients of the servers group (default 16)
#   DRAVEL_BENCH_MICRO    0 skips the Google Benchmark programs (default 1)
#   DRAVEL_BENCH_RESULTS  where the results go (default bench/RESULTS.md)
#   DRAVEL_BENCH_PLOTS    where the curves' data and pictures go (default bench/plots)
#   DRAVEL_BENCH_ONLY     the groups to run, comma-separated (default all):
#                         fetch calls clients connect tls servers postgres memory micro (the
#                         tables), curve-fetch curve-first curve-clients
#                         curve-memory; "table" and "curves" name each set
#   DRAVEL_BENCH_CURVE_ROWS    table sizes of the row curves (default 1000 10000 100000 1000000)
#   DRAVEL_BENCH_CURVE_CLIENTS clients of the client curve (default 1 2 4 8 16 32 64)
#   DRAVEL_BENCH_CURVE_OBJECTS server objects of the memory curve, at most (default 2000)
#   DRAVEL_BENCH_CURVE_ROUNDS  rounds of each curve point (default 3)
set -euo pipefail
export LC_ALL=C

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${DRAVEL_BENCH_BUILD:-$ROOT/build/bench}
ROWS=${DRAVEL_BENCH_ROWS:-100000}
ROUNDS=${DRAVEL_BENCH_ROUNDS:-5}
RUN_SECONDS=${DRAVEL_BENCH_SECONDS:-3}
CLIENTS=${DRAVEL_BENCH_CLIENTS:-100}
OBJECTS=${DRAVEL_BENCH_OBJECTS:-1000}
MICRO=${DRAVEL_BENCH_MICRO:-1}
RESULTS=${DRAVEL_BENCH_RESULTS:-$ROOT/bench/RESULTS.md}
PLOTS=${DRAVEL_BENCH_PLOTS:-$ROOT/bench/plots}
ONLY=${DRAVEL_BENCH_ONLY:-all}
read -r -a CURVE_ROWS <<<"${DRAVEL_BENCH_CURVE_ROWS:-1000 10000 100000 1000000}"
read -r -a CURVE_CLIENTS <<<"${DRAVEL_BENCH_CURVE_CLIENTS:-1 2 4 8 16 32 64}"
CURVE_OBJECTS=${DRAVEL_BENCH_CURVE_OBJECTS:-2000}
CURVE_ROUNDS=${DRAVEL_BENCH_CURVE_ROUNDS:-3}
CLK_TCK=$(getconf CLK_TCK)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/dravel-bench.XXXXXX")
chmod 755 "$WORK"  # the database server's own user works inside it
LOG=$WORK/bench.log
SERVER_PID=
PG_SERVER_PID=
ECHO_PID=
NOWAIT_PID=

die() {
  echo "bench: $*" >&2
  exit 1
}
note() { echo "bench: $*" >&2; }

source "$ROOT/bench/lib/measure.sh"
source "$ROOT/bench/lib/postgres.sh"
source "$ROOT/bench/lib/b0_sizes.sh"
source "$ROOT/bench/lib/groups.sh"
source "$ROOT/bench/lib/servers.sh"
select_groups "$ONLY"

stop_all() {
  local status=$? pid
  set +e
  for pid in $PG_SERVER_PID $SERVER_PID $ECHO_PID $NOWAIT_PID; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  servers_stop
  pg_stop
  if ((status != 0)) && [[ -f $LOG ]]; then
    echo "bench: last lines of the log:" >&2
    tail -n 20 "$LOG" >&2
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# ---- set-up ----------------------------------------------------------------

note "installing what is missing"
"$ROOT/scripts/setup.sh"
"$ROOT/bench/setup.sh"

note "building in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVEL_SANITIZE=none -DDRAVEL_TESTS=OFF \
  -DDRAVEL_BENCH=ON >>"$LOG"
cmake --build "$BUILD" -j "$(nproc)" >>"$LOG"
CLIENT=$BUILD/tools/dravel-client
CALLS=$BUILD/bench/call_client

note "making the demo data (B0: $ROWS rows)"
DEMO=$WORK/demo
"$BUILD/demo/dravel-demo" --b0-rows "$ROWS" "$DEMO" >>"$LOG"
SQLITE_B0=$DEMO/DB/dravel.sqlite

note "making test certificates"
CERTS=$WORK/certs
"$ROOT/scripts/make-test-certs.sh" "$CERTS" localhost >>"$LOG"

# start_dravel DIR [OPTION...]: starts Dravel5 (offscreen) in the working
# directory DIR on a loopback port; sets STARTED_PID. Its IOR goes to
# DIR/Dravel5.ior.
start_dravel() {
  local dir=$1
  shift
  (
    cd "$dir"
    ulimit -n "$(ulimit -Hn)"  # every object holds its database files open
    QT_QPA_PLATFORM=offscreen exec "$BUILD/src/host/Dravel5" -ORBendPoint giop:tcp:127.0.0.1:0 "$@"
  ) >>"$LOG" 2>&1 &
  STARTED_PID=$!
}

# wait_for_ior FILE PID: until the server PID has written FILE.
wait_for_ior() {
  for _ in $(seq 300); do
    [[ -s $1 ]] && return
    kill -0 "$2" 2>/dev/null || die "Dravel5 ended at start"
    sleep 0.1
  done
  die "Dravel5 wrote no IOR ($1)"
}

# The server of the comparisons and curves, on the demo. Plain TCP and TLS
# side by side: the plain figures go over the first, the TLS rows compare the
# two.
IOR=$DEMO/Dravel5.ior
start_demo_dravel() {
  rm -f "$IOR"
  start_dravel "$DEMO" -ORBendPoint giop:ssl:127.0.0.1:0 --tls-cert "$CERTS/server.pem" --tls-key "$CERTS/server.key"
  SERVER_PID=$STARTED_PID
}

note "starting Dravel5"
start_demo_dravel

note "starting the echo server"
ECHO_IOR=$WORK/echo.ior
"$BUILD/bench/echo_server" "$ECHO_IOR" >>"$LOG" 2>&1 &
ECHO_PID=$!

wait_for_ior "$IOR" "$SERVER_PID"
for _ in $(seq 300); do
  [[ -s $ECHO_IOR ]] && break
  sleep 0.1
done
[[ -s $ECHO_IOR ]] || die "the echo server wrote no IOR"

if wants calls clients; then
  # The same server with the wait for the next request off, on a small demo
  # of its own (the small calls read S1 alone): what the wait adds.
  note "starting Dravel5 with --request-spin 0"
  "$BUILD/demo/dravel-demo" --b0-rows 1000 "$WORK/nowait" >>"$LOG"
  start_dravel "$WORK/nowait" --request-spin 0
  NOWAIT_PID=$STARTED_PID
  NOWAIT_IOR=$WORK/nowait/Dravel5.ior
  wait_for_ior "$NOWAIT_IOR" "$NOWAIT_PID"
fi

note "starting PostgreSQL and loading B0"
pg_start "$WORK/pg"
pg_load_b0 "$SQLITE_B0" "$WORK/b0.csv"
if wants curve-fetch curve-first; then
  note "making the tables of the curves in PostgreSQL"
  b0_sizes_pg "${CURVE_ROWS[@]}"
fi
echo 'SELECT 1;' >"$WORK/select1.sql"
if wants servers; then
  note "starting two Dravel5 servers on one PostgreSQL database"
  servers_setup
fi
if wants postgres; then
  # A second Dravel5 whose databases are in the bench's PostgreSQL, built by
  # the demo builder as the bench user (the cluster's administrator); the
  # server connects as the demo's least-privilege role. B0 gets the SQLite
  # demo's rows by \copy (the builder writes row by row: minutes for 100,000).
  note "making the demo on PostgreSQL (B0: $ROWS rows) and starting a Dravel5 on it"
  PG_DEMO=$WORK/pgdemo
  start=$EPOCHREALTIME
  "$BUILD/demo/dravel-demo" --postgres "host=127.0.0.1 port=$PG_PORT user=bench dbname=postgres" \
    --db-name dravel_db --dbu-name dravel_dbu --role dravel --b0-rows 1 "$PG_DEMO" >>"$LOG" 2>&1 ||
    die "dravel-demo --postgres failed"
  pg_sql -d dravel_db >>"$LOG" <<SQL
TRUNCATE b0;
\\copy b0 FROM '$WORK/b0.csv' WITH (FORMAT csv, HEADER, NULL '\\N')
VACUUM (FREEZE, ANALYZE) b0;
SQL
  note "  in $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
  start_dravel "$PG_DEMO"
  PG_SERVER_PID=$STARTED_PID
  PG_IOR=$PG_DEMO/Dravel5.ior
  wait_for_ior "$PG_IOR" "$PG_SERVER_PID"
fi
rm -f "$WORK/b0.csv"

# ---- the commands compared ------------------------------------------------

fetch_ours() { "$CLIENT" --server "$IOR" fetch AdHocProvider --csv; }
fetch_tls() { "$CLIENT" --server "$IOR" --tls-ca "$CERTS/ca.pem" fetch AdHocProvider --csv; }
fetch_pg() {
  "$PSQL" -X -q -h 127.0.0.1 -p "$PG_PORT" -U bench -d bench -c "\\copy $1 TO '/dev/null' WITH (FORMAT csv)"
}
fetch_sqlite() { sqlite3 -csv "$SQLITE_B0" "SELECT * FROM B0"; }
fetch_ours_pg() { "$CLIENT" --server "$PG_IOR" fetch AdHocProvider --csv; }
fetch_pg_demo() {
  "$PSQL" -X -q -h 127.0.0.1 -p "$PG_PORT" -U bench -d dravel_db -c "\\copy b0 TO '/dev/null' WITH (FORMAT csv)"
}

# clients_n N MODE [SERVER]: N call_client processes of MODE (calls, edits)
# that start measuring at the same instant, client i on row i; prints the
# sum of their rates.
clients_n() {
  local n=$1 mode=$2 server=${3:-$IOR} start_at pids=() outs=() i
  start_at=$(($(date +%s%3N) + 2000 + 100 * n))
  for i in $(seq "$n"); do
    outs+=("$WORK/calls.$i")
    "$CALLS" "$mode" "$server" --row "$i" --seconds "$RUN_SECONDS" --start-at "$start_at" >"$WORK/calls.$i" \
      2>>"$LOG" &
    pids+=($!)
  done
  for i in "${pids[@]}"; do wait "$i" || die "a call client failed"; done
  sum $(cat "${outs[@]}")
}

figure() {
  local value
  value=$("$@" 2>>"$LOG") || die "failed: $*"
  [[ -n $value ]] || die "no figure from: $*"
  echo "$value"
}

# One side of each comparison; each sets the figures it measures.
a_fetch() { wall_and_cpu "$SERVER_PID" fetch_ours >"$WORK/t" && read -r f_ours c_ours <"$WORK/t"; }
b_fetch() {
  wall_and_cpu "$PG_PID" fetch_pg b0 >"$WORK/t" && read -r f_pg c_pg <"$WORK/t"
  wall_and_cpu "$PG_PID" fetch_pg b0_tuned >"$WORK/t" && read -r f_pgt c_pgt <"$WORK/t"
  wall_and_cpu 0 fetch_sqlite >"$WORK/t" && read -r f_sq c_sq <"$WORK/t"
}
a_calls() { calls=$(figure "$CALLS" calls "$IOR" --seconds "$RUN_SECONDS"); }
b_calls() {
  tps=$(figure pgbench_tps "$WORK/select1.sql" -c 1 -M prepared -T "$RUN_SECONDS")
  echo_calls=$(figure "$CALLS" echo "$ECHO_IOR" --seconds "$RUN_SECONDS")
  nowait_calls=$(figure "$CALLS" calls "$NOWAIT_IOR" --seconds "$RUN_SECONDS")
}
a_calls8() { calls8=$(clients_n 8 calls); }
# The 8 clients of the bare omniORB call too: the floor that the ORB and the
# loopback set for Dravel5's figure on this machine.
b_calls8() {
  tps8=$(figure pgbench_best_tps "$WORK/select1.sql" 8 2 4 8)
  echo8=$(clients_n 8 echo "$ECHO_IOR")
  nowait8=$(clients_n 8 calls "$NOWAIT_IOR")
}
a_connect() {
  connect=$(figure "$CALLS" connect "$IOR" --clients "$CLIENTS")
  connect_fresh=$(figure "$CALLS" connect "$IOR" --clients "$((CLIENTS / 4))" --fresh-orb)
}
b_connect() { tps_connect=$(figure pgbench_tps "$WORK/select1.sql" -C -c 1 -T "$RUN_SECONDS"); }
# TLS against plain TCP, to the same server: a fetch of B0, small calls, and
# connecting with a new ORB (so a new connection and handshake) per client.
TLS_CA=(--tls-ca "$CERTS/ca.pem")
a_tls() {
  f_tls=$(figure wall_seconds fetch_tls)
  calls_tls=$(figure "$CALLS" calls "$IOR" --seconds "$RUN_SECONDS" "${TLS_CA[@]}")
  connect_tls=$(figure "$CALLS" connect "$IOR" --clients "$((CLIENTS / 4))" --fresh-orb "${TLS_CA[@]}")
}
b_tls() {
  f_plain=$(figure wall_seconds fetch_ours)
  calls_plain=$(figure "$CALLS" calls "$IOR" --seconds "$RUN_SECONDS")
  connect_plain=$(figure "$CALLS" connect "$IOR" --clients "$((CLIENTS / 4))" --fresh-orb)
}

# Dravel5 on PostgreSQL against psql's \copy of the same table, and against
# Dravel5 on SQLite: small calls, and 8 clients' edits of rows of their own.
a_pg_fetch() { wall_and_cpu "$PG_SERVER_PID $PG_PID" fetch_ours_pg >"$WORK/t" && read -r f_opg c_opg <"$WORK/t"; }
b_pg_fetch() { wall_and_cpu "$PG_PID" fetch_pg_demo >"$WORK/t" && read -r f_copy c_copy <"$WORK/t"; }
a_pg_calls() { calls_opg=$(figure "$CALLS" calls "$PG_IOR" --seconds "$RUN_SECONDS"); }
b_pg_calls() { calls_osq=$(figure "$CALLS" calls "$IOR" --seconds "$RUN_SECONDS"); }
a_pg_edits() { edits_opg=$(clients_n 8 edits "$PG_IOR"); }
b_pg_edits() { edits_osq=$(clients_n 8 edits "$IOR"); }

# Runs the A and the B of one comparison one right after the other: A first
# in odd rounds, B first in even ones, so that a drifting machine favours
# neither side.
both() {
  if ((round % 2)); then "$1"; "$2"; else "$2"; "$1"; fi
}

# ---- the rounds -----------------------------------------------------------

note "warming up"
wall_seconds fetch_ours >/dev/null
if wants postgres; then
  wall_seconds fetch_ours_pg >/dev/null
  wall_seconds fetch_pg_demo >/dev/null
fi
if wants fetch; then
  wall_seconds fetch_pg b0 >/dev/null
  wall_seconds fetch_pg b0_tuned >/dev/null
  wall_seconds fetch_sqlite >/dev/null
fi

declare -a A_CALLS A_CONNECT R_FETCH_PG R_FETCH_SQLITE R_FETCH_CPU_PG R_FETCH_CPU_SQLITE R_TUNED R_PG_SQLITE \
  R_CALLS_PG R_CALLS_ECHO R_CALLS_NOWAIT R_CALLS8 R_CALLS8_NOWAIT R_CALLS8_ECHO R_ECHO8_PG R_CONNECT R_CONNECT_FRESH R_TLS_FETCH R_TLS_CALLS R_TLS_CONNECT \
  R_PG_FETCH R_PG_FETCH_CPU R_PG_CALLS R_PG_EDITS
TABLE_ROUNDS=$ROUNDS
wants fetch calls clients connect tls servers postgres || TABLE_ROUNDS=0
CORE_SPEEDS=$(core_speeds)
note "a fixed loop takes $CORE_SPEEDS"
for round in $(seq "$TABLE_ROUNDS"); do
  note "round $round of $ROUNDS"
  if wants fetch; then
    both a_fetch b_fetch
    f_best=$(smaller "$f_pg" "$f_pgt")
    c_best=$([[ $f_best == "$f_pg" ]] && echo "$c_pg" || echo "$c_pgt")
    R_FETCH_PG+=("$(ratio "$f_ours" "$f_best")")
    R_FETCH_SQLITE+=("$(ratio "$f_ours" "$f_sq")")
    R_FETCH_CPU_PG+=("$(ratio "$c_ours" "$c_best")")
    R_FETCH_CPU_SQLITE+=("$(ratio "$c_ours" "$c_sq")")
    R_TUNED+=("$(ratio "$f_pg" "$f_pgt")")
    R_PG_SQLITE+=("$(ratio "$f_best" "$f_sq")")
    note "  fetch ours/pg ${R_FETCH_PG[-1]} ours/sqlite ${R_FETCH_SQLITE[-1]}" \
      "(seconds: ours $f_ours, sqlite3 $f_sq, \\copy $f_best; CPU: ours $c_ours, sqlite3 $c_sq)"
  fi
  if wants calls; then
    both a_calls b_calls
    A_CALLS+=("$calls")
    R_CALLS_PG+=("$(ratio "$calls" "$tps")")
    R_CALLS_ECHO+=("$(ratio "$calls" "$echo_calls")")
    R_CALLS_NOWAIT+=("$(ratio "$calls" "$nowait_calls")")
    note "  calls ours/pgbench ${R_CALLS_PG[-1]} ours/echo ${R_CALLS_ECHO[-1]} ours/no wait ${R_CALLS_NOWAIT[-1]}" \
      "($calls/s, $tps, $echo_calls, $nowait_calls)"
  fi
  if wants clients; then
    both a_calls8 b_calls8
    R_CALLS8+=("$(ratio "$calls8" "$tps8")")
    R_CALLS8_ECHO+=("$(ratio "$calls8" "$echo8")")
    R_CALLS8_NOWAIT+=("$(ratio "$calls8" "$nowait8")")
    R_ECHO8_PG+=("$(ratio "$echo8" "$tps8")")
    note "  8 clients ${R_CALLS8[-1]} ($calls8/s, pgbench $tps8/s), /echo ${R_CALLS8_ECHO[-1]}," \
      "/no wait ${R_CALLS8_NOWAIT[-1]}, echo/pgbench ${R_ECHO8_PG[-1]}"
  fi
  if wants connect; then
    both a_connect b_connect
    A_CONNECT+=("$connect")
    # latency of a new client: ours in ms; pgbench -C's TPS includes the
    # reconnection, so 1000 / TPS is its time per new connection and query.
    R_CONNECT+=("$(ratio "$connect" "$(awk -v t="$tps_connect" 'BEGIN { print 1000 / t }')")")
    R_CONNECT_FRESH+=("$(ratio "$connect_fresh" "$(awk -v t="$tps_connect" 'BEGIN { print 1000 / t }')")")
    note "  connect ${R_CONNECT[-1]}"
  fi
  if wants tls; then
    both a_tls b_tls
    R_TLS_FETCH+=("$(ratio "$f_tls" "$f_plain")")
    R_TLS_CALLS+=("$(ratio "$calls_tls" "$calls_plain")")
    R_TLS_CONNECT+=("$(ratio "$connect_tls" "$connect_plain")")
    note "  TLS/plain: fetch ${R_TLS_FETCH[-1]} calls ${R_TLS_CALLS[-1]} connect ${R_TLS_CONNECT[-1]}"
  fi
  if wants servers; then
    servers_round
  fi
  if wants postgres; then
    both a_pg_fetch b_pg_fetch
    R_PG_FETCH+=("$(ratio "$f_opg" "$f_copy")")
    R_PG_FETCH_CPU+=("$(ratio "$c_opg" "$c_copy")")
    both a_pg_calls b_pg_calls
    R_PG_CALLS+=("$(ratio "$calls_opg" "$calls_osq")")
    both a_pg_edits b_pg_edits
    R_PG_EDITS+=("$(ratio "$edits_opg" "$edits_osq")")
    note "  on PostgreSQL: fetch/\\copy ${R_PG_FETCH[-1]} (cpu ${R_PG_FETCH_CPU[-1]})," \
      "calls/SQLite ${R_PG_CALLS[-1]} ($calls_opg/s), 8 clients' edits/SQLite ${R_PG_EDITS[-1]} ($edits_opg/s)"
  fi
done

# The tables of the curves go into the demo's file only now: every new
# connection reads the file's whole schema, so four more tables of B0's width
# would slow the table's connection rows. The server starts again on the
# file, so that no connection of its own holds it while they are written.
if wants curve-fetch curve-first; then
  kill "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null || true
  note "making the tables of the curves (${CURVE_ROWS[*]} rows)"
  start=$EPOCHREALTIME
  b0_sizes_sqlite "$SQLITE_B0" "${CURVE_ROWS[@]}"
  note "  in $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
  start_demo_dravel
  wait_for_ior "$IOR" "$SERVER_PID"
fi

source "$ROOT/bench/lib/curves.sh"

if wants memory; then
  note "server memory per object ($OBJECTS objects)"
  MEMORY_KB=$(figure "$CALLS" objects "$IOR" --pid "$SERVER_PID" --count "$OBJECTS")
  MEMORY_MB=$(awk -v k="$MEMORY_KB" 'BEGIN { printf "%.3f", k / 1024 }')
fi

# ---- micro-benchmarks -----------------------------------------------------

MICRO_ROWS=()
if [[ $MICRO == 1 ]] && wants micro; then
  note "micro-benchmarks"
  # program [filter]: "name cpu-ns-per-iteration cpu-ns-per-item" lines
  gbench() {
    DRAVEL_BENCH_DEMO=$DEMO "$BUILD/bench/$1" --benchmark_filter="${2:-.}" --benchmark_format=csv 2>>"$LOG" |
      awk -F, '/^"?BM_/ {
        gsub(/"/, "", $1); unit = $5; gsub(/"/, "", unit)
        f = (unit == "ms") ? 1e6 : (unit == "us") ? 1e3 : (unit == "s") ? 1e9 : 1
        printf "%s %.1f %.3f\n", $1, $4 * f, ($7 > 0 ? 1e9 / $7 : 0)
      }'
  }
  declare -A NS PER_ROW
  while read -r name ns per_item; do
    NS[$name]=$ns
    PER_ROW[$name]=$per_item
  done < <(
    gbench packet_bench 'BM_(Write|Read)'
    gbench engine_bench
    gbench server_object_bench
    gbench fetch_bench
  )
  for name in BM_QueryFetchB0 BM_SqliteStepB0/0 BM_SqliteStepB0/1 BM_ServerFetchB0/iterations:1 \
    BM_WriteDataPacket/1000 BM_ReadDataPacket/1000 BM_ClientReadPackets BM_ClientCsvPackets \
    BM_ReadDeltaPacket/1000 BM_QueryOpen/0 BM_QueryOpen/1 BM_ProviderLookup/31 BM_DataRequest \
    BM_CreateAndFirstFetch; do
    [[ -n ${NS[$name]:-} ]] || die "micro-benchmark $name gave no figure"
  done
  micro() { MICRO_ROWS+=("| $1 | $(awk -v v="$2" 'BEGIN { printf "%.3g", v }') |"); }
  SQLITE_ROW=${PER_ROW[BM_SqliteStepB0/0]}
  micro "engine read of B0, values as Variants / SQLite stepping B0 alone (per row)" \
    "$(ratio "${PER_ROW[BM_QueryFetchB0]}" "$SQLITE_ROW")"
  micro "SQLite stepping B0 through a memory map / through read() calls" \
    "$(ratio "${PER_ROW[BM_SqliteStepB0/1]}" "$SQLITE_ROW")"
  micro "server's whole fetch of B0 in packets of 1000 / SQLite stepping B0 alone (per row)" \
    "$(ratio "${PER_ROW[BM_ServerFetchB0/iterations:1]}" "$SQLITE_ROW")"
  micro "packet encoding of B0-shaped Variants / SQLite step (per row)" \
    "$(ratio "${PER_ROW[BM_WriteDataPacket/1000]}" "$SQLITE_ROW")"
  micro "client: packet parsing / SQLite step (per row of B0)" \
    "$(ratio "${PER_ROW[BM_ClientReadPackets]}" "$SQLITE_ROW")"
  micro "client: packet parsing and CSV / SQLite step (per row of B0)" \
    "$(ratio "${PER_ROW[BM_ClientCsvPackets]}" "$SQLITE_ROW")"
  micro "packet parsing / packet encoding (per row, B0 shape)" \
    "$(ratio "${PER_ROW[BM_ReadDataPacket/1000]}" "${PER_ROW[BM_WriteDataPacket/1000]}")"
  micro "delta parsing per changed row / packet encoding per row" \
    "$(ratio "${PER_ROW[BM_ReadDeltaPacket/1000]}" "${PER_ROW[BM_WriteDataPacket/1000]}")"
  micro "opening a query on S1 / on B0" "$(ratio "${NS[BM_QueryOpen/0]}" "${NS[BM_QueryOpen/1]}")"
  micro "provider lookup, last of 32 / the data request it serves (in process)" \
    "$(ratio "${NS[BM_ProviderLookup/31]}" "${NS[BM_DataRequest]}")"
  if wants calls; then
    MEDIAN_CALL_NS=$(awk -v c="$(median "${A_CALLS[@]}")" 'BEGIN { print 1e9 / c }')
    micro "data request in process / the remote call (median, one client)" \
      "$(ratio "${NS[BM_DataRequest]}" "$MEDIAN_CALL_NS")"
  fi
  if wants connect; then
    MEDIAN_CONNECT_NS=$(awk -v c="$(median "${A_CONNECT[@]}")" 'BEGIN { print c * 1e6 }')
    micro "new server object and first fetch in process / the remote connect (median)" \
      "$(ratio "${NS[BM_CreateAndFirstFetch]}" "$MEDIAN_CONNECT_NS")"
  fi
fi

# ---- results --------------------------------------------------------------

row() {  # what, A, B, ratios..., with target op and value as the last two
  local what=$1 a=$2 b=$3 op=${*: -2:1} target=${*: -1}
  local ratios=("${@:4:$#-5}")
  local m
  m=$(median "${ratios[@]}")
  if [[ $target == - ]]; then
    printf '| %s | %s | %s | %s | - | - | %s |\n' "$what" "$a" "$b" "$m" "${ratios[*]}"
  else
    printf '| %s | %s | %s | %s | %s %s | %s | %s |\n' "$what" "$a" "$b" "$m" "$op" "$target" \
      "$(holds "$m" "$op" "$target")" "${ratios[*]}"
  fi
}

machine_line() {
  echo "Machine: $(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)," \
    "Linux $(uname -r); $(date -u '+%Y-%m-%d %H:%M UTC'); load average at the end" \
    "$(cut -d' ' -f1-3 /proc/loadavg); a fixed loop of SQLite pinned to each core before the rounds: $CORE_SPEEDS."
}

# The figures replace what lies between two markers of the results file; the
# notes around them stay. A pair that is missing is added at the end.
BEGIN_MARK='<!-- bench/run.sh: results begin -->'
END_MARK='<!-- bench/run.sh: results end -->'
CURVES_BEGIN_MARK='<!-- bench/run.sh: curves begin -->'
CURVES_END_MARK='<!-- bench/run.sh: curves end -->'
between_markers() {  # begin end file-with-the-figures
  if [[ ! -f $RESULTS ]]; then
    printf '# Benchmark results\n' >"$RESULTS"
  fi
  if ! grep -qF "$1" "$RESULTS"; then
    printf '\n%s\n%s\n' "$1" "$2" >>"$RESULTS"
  fi
  awk -v begin="$1" -v end="$2" -v figures="$3" '
    $0 == begin { print; while ((getline line < figures) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }' "$RESULTS" >"$WORK/results.new"
  cp "$WORK/results.new" "$RESULTS"
  cat "$3"
}

if wants "${TABLE_GROUPS[@]}"; then
  {
    machine_line
    echo
    if wants fetch calls clients connect tls postgres; then
      echo "B0: $ROWS rows of 111 fields. $ROUNDS rounds, A and B alternating; each figure is the median of the"
      echo "rounds' ratios A/B (times: lower is better for A; rates: higher is better for A)."
    fi
    echo "Produced by \`bench/run.sh\`; see bench/README.md.$([[ $ONLY == all ]] || echo " Groups run: $ONLY.")"
    if wants fetch calls clients connect tls postgres; then
      echo
      echo "| What | A (ours) | B (reference) | A/B median | target | holds | ratios per round |"
      echo "|---|---|---|---|---|---|---|"
    fi
    if wants fetch; then
      row "Fetch all of B0 to CSV on /dev/null, time" "dravel-client fetch --csv (packets of 1000)" \
        "psql \`\\copy\` to CSV, faster of default and tuned table" "${R_FETCH_PG[@]}" "<=" 0.8
      row "same, time" "same" "sqlite3 -csv" "${R_FETCH_SQLITE[@]}" "<=" 0.6
      row "same, CPU time of client and server" "same" "psql and PostgreSQL, faster table" "${R_FETCH_CPU_PG[@]}" "<=" -
      row "same, CPU time of client and server" "same" "sqlite3 -csv" "${R_FETCH_CPU_SQLITE[@]}" "<=" 1.0
    fi
    if wants calls; then
      row "Small calls, one client, calls/s" "AS_DataRequest on Provider1" "pgbench SELECT 1 -c 1 -M prepared" \
        "${R_CALLS_PG[@]}" ">=" 1.5
      row "same" "same" "bare omniORB call with one small any" "${R_CALLS_ECHO[@]}" ">=" 0.95
      row "same" "same" "Dravel5 with --request-spin 0" "${R_CALLS_NOWAIT[@]}" ">=" -
    fi
    if wants clients; then
      row "Small calls, 8 clients, calls/s in total" "8 processes" "pgbench -c 8 -M prepared, best of -j 2, 4, 8" \
        "${R_CALLS8[@]}" ">=" 1.1
      row "same" "same" "8 processes of the bare omniORB call" "${R_CALLS8_ECHO[@]}" ">=" -
      row "same" "same" "8 processes on Dravel5 with --request-spin 0" "${R_CALLS8_NOWAIT[@]}" ">=" -
      row "Bare omniORB call, 8 clients, calls/s in total" "8 processes of the echo call" \
        "pgbench -c 8 -M prepared, best of -j 2, 4, 8" "${R_ECHO8_PG[@]}" ">=" -
    fi
    if wants connect; then
      row "Connecting, time per client" "CreateInstance + first fetch of Provider1, one process" \
        "pgbench -C (1000 / TPS)" "${R_CONNECT[@]}" "<=" 0.2
      row "same, a new ORB and connection per client" "same, --fresh-orb" "same" "${R_CONNECT_FRESH[@]}" "<=" -
    fi
    if wants tls; then
      row "Fetch all of B0 to CSV, time" "over TLS (--tls-ca)" "over plain TCP" "${R_TLS_FETCH[@]}" "<=" 1.3
      row "Small calls, one client, calls/s" "over TLS" "over plain TCP" "${R_TLS_CALLS[@]}" ">=" 0.8
      row "Connecting, a new ORB and connection per client, time" "over TLS (handshake included)" "over plain TCP" \
        "${R_TLS_CONNECT[@]}" "<=" -
    fi
    if wants postgres; then
      row "Fetch all of B0 to CSV on /dev/null, time" "Dravel5 on PostgreSQL: dravel-client fetch --csv" \
        "psql \`\\copy\` of the same table to CSV" "${R_PG_FETCH[@]}" "<=" 1.2
      row "same, CPU time of client and servers" "same, with PostgreSQL's" "psql and PostgreSQL" \
        "${R_PG_FETCH_CPU[@]}" "<=" -
      row "Small calls, one client, calls/s" "AS_DataRequest on Provider1, Dravel5 on PostgreSQL" \
        "same, Dravel5 on SQLite" "${R_PG_CALLS[@]}" ">=" -
      row "Edits, 8 clients, edits/s in total" "fetch, change and apply a row of their own, on PostgreSQL" \
        "same, on SQLite" "${R_PG_EDITS[@]}" ">=" -
    fi
    if wants memory; then
      echo
      echo "Memory: resident growth of the server per live server object with both database connections open"
      echo "($OBJECTS objects): $MEMORY_MB MB (target <= 0.25 MB: $(holds "$MEMORY_MB" "<=" 0.25))."
    fi
    if wants fetch; then
      echo
      echo "Orientation: PostgreSQL's default table / its tuned table (\`\\copy\` time): $(median "${R_TUNED[@]}");" \
        "PostgreSQL's faster table / sqlite3 -csv: $(median "${R_PG_SQLITE[@]}")."
    fi
    if wants servers; then
      servers_results
    fi
    if ((${#MICRO_ROWS[@]})); then
      echo
      echo "## In process (Google Benchmark, CPU time)"
      echo
      echo "| Ratio | Value |"
      echo "|---|---|"
      printf '%s\n' "${MICRO_ROWS[@]}"
    fi
  } >"$WORK/results.md"
  between_markers "$BEGIN_MARK" "$END_MARK" "$WORK/results.md"
fi

# The curves' part is drawn from all data files in the plots folder, so a
# curve measured alone joins the others of an earlier run.
if wants "${CURVE_GROUPS[@]}"; then
  note "drawing the curves"
  /usr/bin/python3 "$ROOT/bench/plot.py" "$PLOTS" >"$WORK/curves.md" || die "bench/plot.py failed"
  between_markers "$CURVES_BEGIN_MARK" "$CURVES_END_MARK" "$WORK/curves.md"
fi
