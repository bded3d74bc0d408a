/*
 * Gives a BothEngines case two databases of its own, DB and DBU, and registers them as aliases
 * before the test body runs: two directories for SQLite, two schemas picked by search_path for
 * PostgreSQL. TearDown resets the aliases, then drops the schemas. RunOutside reaches DB without
 * going through the aliases.
 */
#include "both_engines.h"

#include <unistd.h>

#include <filesystem>

#include "engine/engine_config.h"
#include "engine/storage.h"
#include "sqlite_handles.h"

namespace dravel::testing {
namespace {

int g_schemas = 0;

}  // namespace

std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kPostgres ? "PostgreSQL" : "SQLite";
}

void BothEngines::SetUp() {
  if (!postgres()) {
    std::filesystem::create_directories(temp_.path() / "DB");
    std::filesystem::create_directories(temp_.path() / "DBU");
    db_location_ = (temp_.path() / "DB").string();
    EngineConfig::SetAliases({{"DB", db_location_}, {"DBU", (temp_.path() / "DBU").string()}});
    return;
  }
  // The process id separates test programs that share the cluster, the counter the cases within
  // one: process 4711 gets t4711_1 and t4711_1_u, then t4711_2.
  schema_ = "t" + std::to_string(getpid()) + "_" + std::to_string(++g_schemas);
  RunOnCluster("CREATE SCHEMA " + schema_ + "; CREATE SCHEMA " + schema_ + "_u");
  std::string conninfo = ClusterConninfo();
  db_location_ = conninfo + " options='-c search_path=" + schema_ + "'";
  EngineConfig::SetAliases(
      {{"DB", db_location_}, {"DBU", conninfo + " options='-c search_path=" + schema_ + "_u'"}});
}

void BothEngines::TearDown() {
  EngineConfig::Reset();
  if (postgres() && !schema_.empty()) {
    RunOnCluster("DROP SCHEMA " + schema_ + " CASCADE; DROP SCHEMA " + schema_ + "_u CASCADE");
  }
}

std::string BothEngines::NoSuchTable(const std::string& name) const {
  if (!postgres()) return "no such table: " + name;
  std::string lower;
  // PostgreSQL folds unquoted names, so NOPE is reported as "nope".
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "relation \"" + lower + "\" does not exist";
}

void BothEngines::RunOutside(const std::string& sql) {
  if (postgres()) {
    RunOnCluster("SET search_path = " + schema_ + "; " + sql);
  } else {
    test_support::RawDb raw(std::filesystem::path(db_location_) / kDatabaseFileName);
    raw.Exec(sql);
  }
}

}  // namespace dravel::testing
