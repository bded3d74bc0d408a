# The tables of the curves for bench/run.sh (sourced): copies of B0 of other
# sizes, B0_1000 ... B0_1000000, made inside the database servers themselves
# in one statement each, so that a million rows take seconds rather than the
# demo builder's minutes. Row i of B0_N is row ((i - 1) mod R) + 1 of B0
# (R rows) with P0 = i: the same values, both in SQLite and in PostgreSQL.

# b0_sizes_sqlite FILE SIZE...: the tables in the demo's SQLite file.
b0_sizes_sqlite() {
  local file=$1 size columns create rows
  shift
  columns=$(sqlite3 "$file" "SELECT group_concat(name, ', ') FROM pragma_table_info('B0') WHERE name <> 'P0'")
  create=$(sqlite3 "$file" "SELECT sql FROM sqlite_schema WHERE name = 'B0'")
  rows=$(sqlite3 "$file" "SELECT count(*) FROM B0")
  for size in "$@"; do
    # Unjournalled and unsynced: the file is a benchmark's scratch copy.
    sqlite3 "$file" >>"$LOG" <<SQL || die "could not make B0_$size"
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
PRAGMA cache_size = -262144;
DROP TABLE IF EXISTS B0_$size;
${create/B0/B0_$size};
WITH RECURSIVE copy(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM copy WHERE (k + 1) * $rows < $size)
INSERT INTO B0_$size SELECT k * $rows + b.P0, $columns
  FROM copy CROSS JOIN B0 AS b WHERE k * $rows + b.P0 <= $size;
PRAGMA journal_mode = WAL;
SQL
  done
}

# b0_sizes_pg SIZE...: the same tables in PostgreSQL, from its B0 kept in
# line (b0_tuned, the faster of the two), each frozen and analysed.
b0_sizes_pg() {
  local size columns rows
  columns=$(pg_sql -d bench -At -c "SELECT string_agg(column_name, ', ' ORDER BY ordinal_position)
    FROM information_schema.columns WHERE table_name = 'b0_tuned' AND column_name <> 'p0'")
  rows=$(pg_sql -d bench -At -c "SELECT count(*) FROM b0_tuned")
  for size in "$@"; do
    pg_sql -d bench >>"$LOG" <<SQL || die "could not make b0_$size in PostgreSQL"
SET client_min_messages = warning;
DROP TABLE IF EXISTS b0_$size;
CREATE TABLE b0_$size (LIKE b0_tuned) WITH (toast_tuple_target = 8160);
INSERT INTO b0_$size SELECT k * $rows + b.p0, $columns
  FROM generate_series(0, ($size - 1) / $rows) AS k CROSS JOIN b0_tuned AS b
  WHERE k * $rows + b.p0 <= $size;
VACUUM (FREEZE, ANALYZE) b0_$size;
SQL
  done
}
