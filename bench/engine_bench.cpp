// The engine's fetch: every row of B0 (111 fields, about 6 kB a row) read
// through a query, each value made a Variant, against stepping the same
// statement through SQLite alone.
//
// DRAVEL_BENCH_ROWS sets the row count (default 100000); the demo builder
// makes the table once per run in a temporary directory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "demo_dir.h"
#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/storage.h"
#include "platform/fs_path.h"

namespace dravel {
namespace {

const std::filesystem::path& DemoDir() { return bench::DemoDir(100000); }

void BM_QueryFetchB0(benchmark::State& state) {
  EngineConfig::Load(FromFsPath(DemoDir() / "engine.conf"));
  Session session;
  Query q(session, "AdHocQuery");
  q.set_database_name("DB");
  q.set_request_live(true);
  q.SetSqlText("SELECT * FROM B0");
  std::int64_t rows = 0;
  for (auto _ : state) {
    q.Open();
    for (; !q.eof(); q.Next()) {
      benchmark::DoNotOptimize(q.row().data());
      ++rows;
    }
    q.Close();
  }
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_QueryFetchB0)->Unit(benchmark::kMillisecond);

// Opening a query: prepare, first step, field descriptions; then close.
// The small table S1 (four rows) and B0 (111 fields).
void BM_QueryOpen(benchmark::State& state) {
  EngineConfig::Load(FromFsPath(DemoDir() / "engine.conf"));
  Session session;
  Query q(session, "Query");
  q.set_database_name("DB");
  q.set_request_live(true);
  q.SetSqlText(state.range(0) == 0 ? "SELECT * FROM S1 ORDER BY P0" : "SELECT * FROM B0");
  for (auto _ : state) {
    q.Open();
    benchmark::DoNotOptimize(q.fields().data());
    q.Close();
  }
}
BENCHMARK(BM_QueryOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The floor: SQLite stepping the rows and reading each value in its stored
// form (numbers as numbers: asking for a number's text would format it).
// Arg 1 reads the file through a memory map instead of read() calls.
void BM_SqliteStepB0(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open((DemoDir() / "DB" / kDatabaseFileName).c_str(), &db);
  if (state.range(0) == 1) sqlite3_exec(db, "PRAGMA mmap_size=4294967296", nullptr, nullptr, nullptr);
  std::int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM B0", -1, &stmt, nullptr);
    int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c)); break;
          case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, c)); break;
          case SQLITE_NULL: break;
          default: benchmark::DoNotOptimize(sqlite3_column_blob(stmt, c));
        }
      }
      ++rows;
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_SqliteStepB0)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dravel

BENCHMARK_MAIN();
