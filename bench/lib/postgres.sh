# The PostgreSQL peer for bench/run.sh (sourced): a server of its own in a
# temporary directory on a loopback port, loaded with the demo's B0.

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
# Debian's /usr/bin/psql is a wrapper script that costs ~50 ms a call: use
# the binaries themselves.
PSQL=$PG_BIN/psql
PGBENCH=$PG_BIN/pgbench

# Runs a command as the user that owns the cluster (root may not run it).
as_pg_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
  local port
  for port in $(seq "$1" $(($1 + 200))); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  die "no free port from $1"
}

# pg_start DIR: makes and starts a cluster in DIR; sets PG_PORT, PG_PID.
pg_start() {
  local dir=$1
  [[ -x $PG_BIN/postgres ]] || die "PostgreSQL 15 is not installed ($PG_BIN); bench/setup.sh installs it"
  mkdir -p "$dir"
  [[ $(id -u) -eq 0 ]] && chown postgres: "$dir"
  as_pg_owner "$PG_BIN/initdb" -D "$dir/data" -U bench --auth=trust -E UTF8 --locale=C >>"$LOG" 2>&1 ||
    die "initdb failed (see $LOG)"
  PG_PORT=$(free_port 55432)
  # Durability off (the data are loaded once and only read), buffers large
  # enough for the tables, the server's own socket directory.
  as_pg_owner "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o \
    "-p $PG_PORT -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c fsync=off \
     -c synchronous_commit=off -c full_page_writes=off -c shared_buffers=2GB -c max_connections=100" \
    >>"$LOG" 2>&1 || die "PostgreSQL did not start (see $dir/server.log)"
  PG_PID=$(head -1 "$dir/data/postmaster.pid")
  PG_DIR=$dir
}

pg_stop() {
  [[ -n ${PG_DIR:-} ]] || return 0
  as_pg_owner "$PG_BIN/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  PG_DIR=
}

pg_sql() { "$PSQL" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PG_PORT" -U bench "$@"; }

# The column list of PostgreSQL for a SQLite table, from its declared types.
pg_columns() {
  sqlite3 "$1" "SELECT name, type FROM pragma_table_info('$2')" | awk -F'|' '
    function pgtype(t,   u) {
      u = toupper(t)
      if (u ~ /^(FLOAT|CURRENCY)/) return "double precision"
      if (u ~ /^SMALLINT/) return "smallint"
      if (u ~ /^(INTEGER|AUTOINC|WORD)/) return "integer"
      if (u ~ /^(VARCHAR|CHAR)\(/) return tolower(u)
      if (u ~ /^DATE/) return "date"
      if (u ~ /^TIMESTAMP/) return "timestamp"
      if (u ~ /^TIME/) return "time"
      if (u ~ /^BOOLEAN/) return "boolean"
      if (u ~ /^(GRAPHIC|BLOB)/) return "bytea"
      return "text"
    }
    { printf "%s%s %s", (NR > 1 ? ", " : ""), $1, pgtype($2) }'
}

# The SELECT list that exports a SQLite table as CSV that COPY reads:
# pictures and blobs as bytea's hex form.
sqlite_export_list() {
  sqlite3 "$1" "SELECT name, type FROM pragma_table_info('$2')" | awk -F'|' '
    {
      u = toupper($2)
      col = (u ~ /^(GRAPHIC|BLOB)/) ? "CASE WHEN " $1 " IS NULL THEN NULL ELSE '"'"'\\x'"'"' || hex(" $1 ") END" : $1
      printf "%s%s", (NR > 1 ? ", " : ""), col
    }'
}

# pg_load_b0 SQLITEFILE CSVFILE: B0 twice, as b0 (the default table, which
# moves most of each ~6 kB row out of line) and as b0_tuned (rows kept in
# line), each frozen and analysed.
pg_load_b0() {
  local sqlite_file=$1 csv=$2
  sqlite3 -csv -header -cmd '.nullvalue \\N' "$sqlite_file" \
    "SELECT $(sqlite_export_list "$sqlite_file" B0) FROM B0" >"$csv"
  pg_sql -d postgres -c "CREATE DATABASE bench" >>"$LOG"
  local columns
  columns=$(pg_columns "$sqlite_file" B0)
  pg_sql -d bench >>"$LOG" <<SQL
CREATE TABLE b0 ($columns);
CREATE TABLE b0_tuned ($columns);
ALTER TABLE b0_tuned SET (toast_tuple_target = 8160);
\\copy b0 FROM '$csv' WITH (FORMAT csv, HEADER, NULL '\\N')
\\copy b0_tuned FROM '$csv' WITH (FORMAT csv, HEADER, NULL '\\N')
VACUUM (FREEZE, ANALYZE) b0;
VACUUM (FREEZE, ANALYZE) b0_tuned;
SQL
}

# pgbench's TPS for a script file; extra pgbench options first.
pgbench_tps() {
  local script=$1
  shift
  "$PGBENCH" -n -h 127.0.0.1 -p "$PG_PORT" -U bench "$@" -f "$script" bench 2>>"$LOG" |
    awk '/^tps = / { print $3; exit }'
}

# pgbench's best TPS for a script file with N clients over the thread counts
# given (those above N left out): how many threads drive the connections
# decides its figure, and which count is best depends on the machine's cores.
pgbench_best_tps() {
  local script=$1 n=$2 jobs best=0 tps
  shift 2
  for jobs in "$@"; do
    ((jobs <= n)) || continue
    tps=$(pgbench_tps "$script" -c "$n" -j "$jobs" -M prepared -T "$RUN_SECONDS")
    [[ -n $tps ]] || return 1
    best=$(awk -v a="$best" -v b="$tps" 'BEGIN { print (b > a ? b : a) }')
  done
  echo "$best"
}
