// The engine's fetch: every row of B0 (111 fields, about 6 kB a row) read
// through a query, each value made a Variant, against stepping the same
// statement through SQLite alone.
//
// DRAVEL_BENCH_ROWS sets the row count (default 100000); the demo builder
// makes the table once per run in a temporary directory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "demo_builder.h"
#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/storage.h"
#include "platform/fs_path.h"

namespace dravel {
namespace {

int Rows() {
  const char* env = std::getenv("DRAVEL_BENCH_ROWS");
  return env != nullptr ? std::atoi(env) : 100000;
}

// The demo directory, built at first use and removed at exit.
const std::filesystem::path& DemoDir() {
  static struct Dir {
    std::filesystem::path path;
    Dir() {
      std::string pattern = (std::filesystem::temp_directory_path() / "dravel-engine-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern;
      demo::BuildDemo(path, Rows());
    }
    ~Dir() { std::filesystem::remove_all(path); }
  } dir;
  return dir.path;
}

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

// The floor: SQLite stepping the rows and touching each column's text.
void BM_SqliteStepB0(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open((DemoDir() / "DB" / kDatabaseFileName).c_str(), &db);
  std::int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM B0", -1, &stmt, nullptr);
    int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_blob(stmt, c));
      ++rows;
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_SqliteStepB0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dravel

BENCHMARK_MAIN();
