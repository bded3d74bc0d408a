# The four curves of bench/run.sh (sourced after its set-up): each writes a
# tab-separated data file, and a .run line saying when and how busy the
# machine was, to $PLOTS; bench/plot.py draws them.

# curve_file NAME HEADER...: starts NAME.tsv with its header line.
curve_file() {
  local name=$1
  shift
  mkdir -p "$PLOTS"
  (IFS=$'\t'; echo "$*") >"$PLOTS/$name.tsv"
}
curve_row() {
  local name=$1
  shift
  (IFS=$'\t'; echo "$*") >>"$PLOTS/$name.tsv.part"
}
# Moves the rows in place and notes the run: a curve cut short leaves the
# data of the last whole one.
curve_done() {
  cat "$PLOTS/$1.tsv.part" >>"$PLOTS/$1.tsv"
  rm -f "$PLOTS/$1.tsv.part"
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores, load average at the end" \
    "$(cut -d' ' -f1-3 /proc/loadavg)." >"$PLOTS/$1.run"
}

fetch_sized() { "$CLIENT" --server "$IOR" sql AdHocProvider "SELECT * FROM B0_$1" -- fetch AdHocProvider --csv; }
fetch_sized_sqlite() { sqlite3 -csv "$SQLITE_B0" "SELECT * FROM B0_$1"; }
fetch_sized_pg() { fetch_pg "b0_$1"; }
first_sqlite() { sqlite3 -csv "$SQLITE_B0" "SELECT * FROM B0_$1 LIMIT 1000"; }
first_pg() { fetch_pg "(SELECT * FROM b0_$1 LIMIT 1000)"; }

# Peak resident kB of process PID while a command runs (its VmRSS sampled
# every 20 ms, and its VmHWM where that grew): prints "PEAK BEFORE".
peak_rss_during() {
  local pid=$1
  shift
  local before hwm_before hwm_after peak
  before=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  hwm_before=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  (
    peak=0
    while [[ ! -e $WORK/sampling.stop ]]; do
      rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
      ((rss > peak)) && peak=$rss
      sleep 0.02
    done
    echo "$peak" >"$WORK/sampled.peak"
  ) &
  local sampler=$!
  "$@" >/dev/null 2>>"$LOG" || die "failed: $*"
  touch "$WORK/sampling.stop"
  wait "$sampler"
  rm -f "$WORK/sampling.stop"
  hwm_after=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
  peak=$(cat "$WORK/sampled.peak")
  ((hwm_after > hwm_before && hwm_after > peak)) && peak=$hwm_after
  echo "$peak $before"
}

curve_fetch() {
  local round size largest=${CURVE_ROWS[-1]} seconds
  note "curve: fetch time against rows (${CURVE_ROWS[*]})"
  curve_file fetch_rows program rows round seconds
  for round in $(seq "$CURVE_ROUNDS"); do
    for size in "${CURVE_ROWS[@]}"; do
      # the order of the three turns with the round
      local programs=("Dravel5:fetch_sized" "sqlite3 -csv:fetch_sized_sqlite" "psql \\copy:fetch_sized_pg")
      local i
      for i in 0 1 2; do
        local entry=${programs[$(((i + round) % 3))]}
        seconds=$(wall_seconds "${entry#*:}" "$size")
        curve_row fetch_rows "${entry%%:*}" "$size" "$round" "$seconds"
      done
    done
    note "  round $round: done"
  done
  curve_done fetch_rows

  note "curve: memory during the fetch of $largest rows"
  curve_file fetch_memory process rows peak_kb before_kb how
  local server_peak server_before client_peak
  peak_rss_during "$SERVER_PID" fetch_sized "$largest" >"$WORK/peak"
  read -r server_peak server_before <"$WORK/peak"
  curve_row fetch_memory server "$largest" "$server_peak" "$server_before" \
    "VmRSS sampled every 20 ms, VmHWM where it grew; $((server_before / 1024)) MB before"
  /usr/bin/time -f '%M' -o "$WORK/client.rss" "$CLIENT" --server "$IOR" sql AdHocProvider \
    "SELECT * FROM B0_$largest" -- fetch AdHocProvider --csv >/dev/null 2>>"$LOG" || die "the client's fetch failed"
  client_peak=$(tail -1 "$WORK/client.rss")
  curve_row fetch_memory client "$largest" "$client_peak" 0 "maximum resident set of /usr/bin/time"
  curve_done fetch_memory
}

curve_first() {
  local round size ms
  note "curve: first packet against the table's size (${CURVE_ROWS[*]})"
  curve_file first_packet program rows round ms
  for round in $(seq "$CURVE_ROUNDS"); do
    for size in "${CURVE_ROWS[@]}"; do
      ms=$(figure "$CALLS" first "$IOR" --provider AdHocProvider --text "SELECT * FROM B0_$size" --packet 1000 --count 5)
      curve_row first_packet Dravel5 "$size" "$round" "$ms"
      ms=$(awk -v s="$(wall_seconds first_sqlite "$size")" 'BEGIN { printf "%.3f", s * 1000 }')
      curve_row first_packet "sqlite3 -csv" "$size" "$round" "$ms"
      ms=$(awk -v s="$(wall_seconds first_pg "$size")" 'BEGIN { printf "%.3f", s * 1000 }')
      curve_row first_packet "psql \\copy" "$size" "$round" "$ms"
    done
  done
  curve_done first_packet
}

curve_clients() {
  local round n
  note "curve: calls per second against clients (${CURVE_CLIENTS[*]})"
  curve_file clients program clients round calls_per_second
  for round in $(seq "$CURVE_ROUNDS"); do
    for n in "${CURVE_CLIENTS[@]}"; do
      local ours peer
      if ((round % 2)); then
        ours=$(clients_n "$n" calls)
        peer=$(figure pgbench_best_tps "$WORK/select1.sql" "$n" 1 2 4)
      else
        peer=$(figure pgbench_best_tps "$WORK/select1.sql" "$n" 1 2 4)
        ours=$(clients_n "$n" calls)
      fi
      curve_row clients Dravel5 "$n" "$round" "$ours"
      curve_row clients pgbench "$n" "$round" "$peer"
    done
    note "  round $round: done"
  done
  curve_done clients
}

curve_memory() {
  note "curve: server memory against live objects (0 to $CURVE_OBJECTS)"
  curve_file memory_objects objects resident_kb
  "$CALLS" memory "$IOR" --pid "$SERVER_PID" --count "$CURVE_OBJECTS" --every "$((CURVE_OBJECTS / 8))" \
    2>>"$LOG" | tr ' ' '\t' >>"$PLOTS/memory_objects.tsv.part" || die "the memory curve failed"
  curve_done memory_objects
}

wants curve-fetch && curve_fetch
wants curve-first && curve_first
wants curve-clients && curve_clients
wants curve-memory && curve_memory
true
