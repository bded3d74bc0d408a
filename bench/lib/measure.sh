# Timing, medians and ratios for bench/run.sh (sourced).

# Wall seconds of a command, its output discarded. A failing command ends
# the run.
wall_seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>>"$LOG" || die "failed: $*"
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

# Seconds a fixed loop of SQLite takes pinned to each core (the first eight),
# as "core 0 0.41 s, core 1 0.60 s": on a virtual machine the cores need not
# be equally fast, and a peer of one process runs at the speed of the core it
# lands on, where a client and its server use both.
core_speeds() {
  local core cores=() loop="WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000)
SELECT count(*) FROM c"
  for ((core = 0; core < $(nproc) && core < 8; ++core)); do
    cores+=("core $core $(wall_seconds taskset -c "$core" sqlite3 :memory: "$loop" | awk '{ printf "%.2f", $1 }') s")
  done
  local IFS=,
  echo "${cores[*]}" | sed 's/,/, /g'
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { printf "%.4g", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'; }
sum() { printf '%s\n' "$@" | awk '{ s += $1 } END { printf "%.4f", s }'; }

# "yes" when `value` meets `op` `target` (op: <= or >=).
holds() {
  awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN { ok = (op == "<=") ? (v <= t) : (v >= t); print (ok ? "yes" : "no") }'
}

# CPU seconds (user + system) used so far by a process, its threads and its
# reaped children, plus its live children (a database server's backends).
tree_cpu_seconds() {
  local pid=$1 ticks=0 child
  ticks=$(awk '{ print $14 + $15 + $16 + $17 }' "/proc/$pid/stat")
  for child in $(ps -o pid= --ppid "$pid"); do
    [[ -r /proc/$child/stat ]] || continue
    ticks=$((ticks + $(awk '{ print $14 + $15 }' "/proc/$child/stat" 2>/dev/null || echo 0)))
  done
  awk -v t="$ticks" -v hz="$CLK_TCK" 'BEGIN { printf "%.3f", t / hz }'
}

# The CPU seconds of tree_cpu_seconds summed over the processes named in a
# space-separated list (0: none).
servers_cpu_seconds() {
  local pid total=0
  for pid in $1; do
    [[ $pid == 0 ]] && continue
    total=$(awk -v a="$total" -v b="$(tree_cpu_seconds "$pid")" 'BEGIN { printf "%.3f", a + b }')
  done
  echo "$total"
}

# The number of live children of the processes in a space-separated list.
child_count() {
  local pid n=0
  for pid in $1; do
    [[ $pid == 0 ]] && continue
    n=$((n + $(ps -o pid= --ppid "$pid" | wc -l)))
  done
  echo "$n"
}

# Runs a command like wall_seconds and also reports the CPU seconds it took,
# with those of the server processes `server_pids` (a space-separated list;
# 0: none) in that time: prints "WALL CPU".
wall_and_cpu() {
  local server_pids=$1
  shift
  local before after times children
  before=$(servers_cpu_seconds "$server_pids")
  children=$(child_count "$server_pids")
  local start=$EPOCHREALTIME
  times=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>>"$LOG"; } 2>&1 ) || die "failed: $*"
  local end=$EPOCHREALTIME
  # A database server's backend that served the call counts once reaped:
  # wait (up to 2 s) until the servers have no more children than before.
  for _ in $(seq 40); do
    (($(child_count "$server_pids") <= children)) && break
    sleep 0.05
  done
  after=$(servers_cpu_seconds "$server_pids")
  awk -v a="$start" -v b="$end" -v t="$times" -v s0="$before" -v s1="$after" \
    'BEGIN { n = split(t, l, "\n"); split(l[n], u, " "); printf "%.4f %.3f\n", b - a, u[1] + u[2] + s1 - s0 }'
}
