# The servers group of bench/run.sh (sourced): Dravel5 servers on one
# PostgreSQL database, the bench's own cluster. One server against two with
# the same clients, side by side, and what each kind of call costs the
# servers and the database: CPU per call (from /proc) and connections held.

SERVERS_CLIENTS=${DRAVEL_BENCH_SERVERS_CLIENTS:-16}
SERVERS_B0_ROWS=10000
SERVERS_DB=scale_db
SERVERS_PIDS=()
SERVERS_IORS=()

# The demo in the cluster (its role of least privilege, B0 of
# SERVERS_B0_ROWS rows), a table with one row per client for the edits, and
# two working directories on it, a server started in each.
servers_setup() {
  local admin="host=127.0.0.1 port=$PG_PORT user=bench dbname=postgres" i dir
  "$BUILD/demo/dravel-demo" --postgres "$admin" --db-name "$SERVERS_DB" --dbu-name scale_dbu --role dravel_scale \
    --b0-rows "$SERVERS_B0_ROWS" "$WORK/scale1" >>"$LOG" || die "dravel-demo --postgres failed (see $LOG)"
  # Made by the databases' owner, so the demo's default grants reach the role.
  pg_sql -d "$SERVERS_DB" -c "CREATE TABLE bench_edits (client integer PRIMARY KEY, n integer NOT NULL);
    INSERT INTO bench_edits SELECT g, 0 FROM generate_series(1, 256) g" >>"$LOG"
  cp -a "$WORK/scale1" "$WORK/scale2"
  for i in 1 2; do
    dir=$WORK/scale$i
    (cd "$dir" && QT_QPA_PLATFORM=offscreen exec "$BUILD/src/host/Dravel5" -ORBendPoint giop:tcp:127.0.0.1:0) \
      >>"$LOG" 2>&1 &
    SERVERS_PIDS+=($!)
    SERVERS_IORS+=("$dir/Dravel5.ior")
  done
  for _ in $(seq 300); do
    [[ -s ${SERVERS_IORS[0]} && -s ${SERVERS_IORS[1]} ]] && return 0
    sleep 0.1
  done
  die "the servers on PostgreSQL wrote no IOR"
}

servers_stop() {
  local pid
  for pid in "${SERVERS_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  SERVERS_PIDS=()
}

# The connections of the servers' role to the database server now: its
# backends, by their process titles ("postgres: dravel_scale scale_db ...").
servers_connections() {
  ps -o args= --ppid "$PG_PID" | grep -c "^postgres: dravel_scale " || true
}

# CPU seconds so far of processes and their live children, and of their
# reaped children: one read of /proc, quick on a loaded machine.
processes_cpu_seconds() {
  local pid child files=()
  for pid in "$@"; do
    files+=("/proc/$pid/stat")
    for child in $(cat "/proc/$pid/task/$pid/children" 2>/dev/null); do files+=("/proc/$child/stat"); done
  done
  awk -v hz="$CLK_TCK" '{ t += $14 + $15 + $16 + $17 } END { printf "%.3f", t / hz }' "${files[@]}" 2>/dev/null
}

# spread_calls N SERVERS CALL-OPTION...: N call_client processes, client i on
# server (i mod SERVERS), all measuring over the same RUN_SECONDS; "@CLIENT@"
# in an option becomes the client's number. Sets S_RATE (calls/s in total),
# S_SERVER_US and S_PG_US (CPU of the servers and of PostgreSQL, its backends
# included, per call, in µs, over the middle of the interval) and
# S_CONNECTIONS (the role's connections then).
spread_calls() {
  local n=$1 servers=$2 start_at i pids=() outs=() cpu0 cpu1 pg0 pg1 t0 t1
  shift 2
  # Time enough for the processes to start and warm up on a loaded machine.
  start_at=$(($(date +%s%3N) + 3000 + 400 * n))
  for i in $(seq "$n"); do
    outs+=("$WORK/spread.$i")
    "$CALLS" calls "${SERVERS_IORS[$(((i - 1) % servers))]}" --seconds "$RUN_SECONDS" --start-at "$start_at" \
      "${@//@CLIENT@/$i}" >"$WORK/spread.$i" 2>>"$LOG" &
    pids+=($!)
  done
  sleep "$(awk -v t="$start_at" -v now="$(date +%s%3N)" -v s="$RUN_SECONDS" \
    'BEGIN { d = (t - now) / 1000 + s / 10; print (d > 0 ? d : 0) }')"
  t0=$EPOCHREALTIME
  cpu0=$(processes_cpu_seconds "${SERVERS_PIDS[@]:0:servers}")
  pg0=$(processes_cpu_seconds "$PG_PID")
  sleep "$(awk -v s="$RUN_SECONDS" 'BEGIN { print s * 0.4 }')"
  S_CONNECTIONS=$(servers_connections)
  sleep "$(awk -v s="$RUN_SECONDS" 'BEGIN { print s * 0.4 }')"
  cpu1=$(processes_cpu_seconds "${SERVERS_PIDS[@]:0:servers}")
  pg1=$(processes_cpu_seconds "$PG_PID")
  t1=$EPOCHREALTIME
  for i in "${pids[@]}"; do wait "$i" || die "a call client failed (see $LOG)"; done
  S_RATE=$(sum $(cat "${outs[@]}"))
  # The calls of the sampled span, at the rate of the whole interval.
  S_SERVER_US=$(awk -v a="$cpu0" -v b="$cpu1" -v r="$S_RATE" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.1f", (b - a) * 1e6 / (r * (t1 - t0)) }')
  S_PG_US=$(awk -v a="$pg0" -v b="$pg1" -v r="$S_RATE" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.1f", (b - a) * 1e6 / (r * (t1 - t0)) }')
}

SERVERS_KINDS=(request fetch packets edit)
declare -A SERVERS_TEXT=(
  [request]="AS_DataRequest of a select text (no database work)"
  [fetch]="AS_GetRecords of all 4 rows of S1 (Provider1)"
  [packets]="AS_GetRecords of a packet of 1000 rows of B0 (AdHocProvider, ~6.5 MB)"
  [edit]="AS_Execute of an UPDATE of one row of its own"
)

# servers_kind KIND N SERVERS: spread_calls with the call of that kind.
servers_kind() {
  local kind=$1
  shift
  case $kind in
    request) spread_calls "$@" --call request ;;
    fetch) spread_calls "$@" --call fetch --packet -1 ;;
    packets) spread_calls "$@" --call fetch --provider AdHocProvider --packet 1000 ;;
    edit) spread_calls "$@" --call execute --text "UPDATE bench_edits SET n = n + 1 WHERE client = @CLIENT@" ;;
    *) die "no call kind $kind" ;;
  esac
}

declare -a R_SERVERS SERVERS_ONE SERVERS_TWO
declare -A SERVERS_COST

# One round: 16 clients of small fetches on one server, then on two (in
# alternating order), and each kind of call on one server.
servers_round() {
  local kind
  one_server() { servers_kind fetch "$SERVERS_CLIENTS" 1; SERVERS_ONE+=("$S_RATE $S_SERVER_US $S_PG_US $S_CONNECTIONS"); }
  two_servers() { servers_kind fetch "$SERVERS_CLIENTS" 2; SERVERS_TWO+=("$S_RATE $S_SERVER_US $S_PG_US $S_CONNECTIONS"); }
  both two_servers one_server
  R_SERVERS+=("$(ratio "${SERVERS_TWO[-1]%% *}" "${SERVERS_ONE[-1]%% *}")")
  note "  servers: two/one ${R_SERVERS[-1]} (${SERVERS_TWO[-1]%% *} and ${SERVERS_ONE[-1]%% *} calls/s)"
  for kind in "${SERVERS_KINDS[@]}"; do
    servers_kind "$kind" 4 1
    SERVERS_COST[$kind]+="$S_RATE $S_SERVER_US $S_PG_US $S_CONNECTIONS;"
    note "  $kind: $S_RATE calls/s, server $S_SERVER_US µs, PostgreSQL $S_PG_US µs a call, $S_CONNECTIONS connections"
  done
}

# median_field N "a b c d;..." or lines: the median of field N.
median_field() {
  local n=$1
  shift
  median $(printf '%s\n' "$@" | tr ';' '\n' | awk -v n="$n" 'NF { print $n }') | awk '{ printf "%.0f", $1 }'
}

# The results' part of the group.
servers_results() {
  local kind
  echo
  echo "### Servers on one PostgreSQL database"
  echo
  echo "Small fetches (all 4 rows of S1), $SERVERS_CLIENTS clients (call_client processes), $ROUNDS rounds, medians:"
  echo
  echo "| Servers | calls/s in total | server CPU per call | PostgreSQL CPU per call | connections |"
  echo "|---|---|---|---|---|"
  echo "| one | $(median_field 1 "${SERVERS_ONE[@]}") | $(median_field 2 "${SERVERS_ONE[@]}") µs |" \
    "$(median_field 3 "${SERVERS_ONE[@]}") µs | $(median_field 4 "${SERVERS_ONE[@]}") |"
  echo "| two, $((SERVERS_CLIENTS / 2)) clients each | $(median_field 1 "${SERVERS_TWO[@]}") |" \
    "$(median_field 2 "${SERVERS_TWO[@]}") µs | $(median_field 3 "${SERVERS_TWO[@]}") µs |" \
    "$(median_field 4 "${SERVERS_TWO[@]}") |"
  echo
  echo "Two servers / one, calls/s: $(median "${R_SERVERS[@]}") (rounds: ${R_SERVERS[*]})."
  if (($(nproc) <= 2)); then
    echo "On a machine of two cores the clients, the servers and PostgreSQL share the same cores: this is the cost"
    echo "of the second server, not a speed-up."
  fi
  echo
  echo "Per call on one server, 4 clients (medians of the rounds; CPU from /proc, PostgreSQL's backends included):"
  echo
  echo "| Call | calls/s | server CPU | PostgreSQL CPU | connections |"
  echo "|---|---|---|---|---|"
  for kind in "${SERVERS_KINDS[@]}"; do
    echo "| ${SERVERS_TEXT[$kind]} | $(median_field 1 "${SERVERS_COST[$kind]}") |" \
      "$(median_field 2 "${SERVERS_COST[$kind]}") µs | $(median_field 3 "${SERVERS_COST[$kind]}") µs |" \
      "$(median_field 4 "${SERVERS_COST[$kind]}") |"
  done
}
