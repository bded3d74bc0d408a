// WorkDir: the demo data in a temporary directory (SQLite) or in databases of
// the test cluster (PostgreSQL), and SQL straight on them.
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>

#include "demo_builder.h"
#include "engine/storage.h"
#include "postgres_demo.h"
#include "server_harness.h"
#include "sqlite_handles.h"

namespace dravel::test_support {

namespace {

std::filesystem::path DatabaseFile(const WorkDir& dir, const std::string& alias) {
  if (alias == "DB") return dir.DbDir() / kDatabaseFileName;
  if (alias == "DBU") return dir.DbuDir() / kDatabaseFileName;
  throw std::runtime_error("unknown alias " + alias);
}

// Names of this process's databases in the shared cluster: other test
// programs run at the same time.
std::string UniqueDatabasePrefix() {
  static std::atomic<int> made{0};  // working directories of this process so far
  return "dravel_t" + std::to_string(getpid()) + "_" + std::to_string(++made);
}

constexpr char kServerRole[] = "dravel";  // the least-privilege role the server connects as

// The demo with `b0_rows` rows in B0, built once per cluster into two template
// databases (named by the returned prefix + "_db" and "_dbu") that every
// working directory copies: a copy takes a fraction of a build. Test
// processes running at once take turns under an advisory lock; a template is
// marked as one only when whole, so a build that died is done again.
std::string DemoTemplates(const std::string& admin, int b0_rows) {
  const std::string prefix = "dravel_template_" + std::to_string(b0_rows);
  ClusterLock lock(0x44726176);  // "Drav"
  if (RunOnCluster("SELECT 1 FROM pg_database WHERE datname = '" + prefix + "_dbu' AND datistemplate").empty()) {
    TempDir scratch("dravel-template");
    demo::BuildPostgresDemo({admin, prefix + "_db", prefix + "_dbu", kServerRole}, scratch.path(), b0_rows);
    RunOnCluster("ALTER DATABASE " + prefix + "_db IS_TEMPLATE true; ALTER DATABASE " + prefix + "_dbu IS_TEMPLATE true");
  }
  return prefix;
}

}  // namespace

WorkDir::WorkDir(int b0_rows) : engine_(ActiveTestEngine()) {
  if (!postgres()) {
    demo::BuildDemo(path(), b0_rows);
    return;
  }
  const std::string admin = ClusterConninfo();
  const std::string prefix = UniqueDatabasePrefix();
  db_name_ = prefix + "_db";
  dbu_name_ = prefix + "_dbu";
  const std::string templates = DemoTemplates(admin, b0_rows);
  for (const auto& [database, from] : {std::pair{db_name_, templates + "_db"}, std::pair{dbu_name_, templates + "_dbu"}}) {
    // Rights on a database itself are not copied with it (docs/OPERATIONS.md).
    RunOnCluster("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    RunOnCluster("CREATE DATABASE " + database + " TEMPLATE " + from);
    RunOnCluster("REVOKE ALL ON DATABASE " + database + " FROM PUBLIC; GRANT CONNECT ON DATABASE " + database +
                 " TO " + kServerRole);
  }
  std::filesystem::create_directories(DbDir());
  std::filesystem::create_directories(DbuDir());
  demo::WriteWorkingTexts(
      path(), {"# Database aliases of the engine: ALIAS=PostgreSQL connection string.",
               "DB=" + PostgresLocationWith(admin, {{"dbname", db_name_}, {"user", kServerRole}}),
               "DBU=" + PostgresLocationWith(admin, {{"dbname", dbu_name_}, {"user", kServerRole}})});
}

WorkDir::~WorkDir() {
  if (!postgres()) return;
  for (const std::string& database : {db_name_, dbu_name_}) {
    try {
      RunOnCluster("DROP DATABASE IF EXISTS \"" + database + "\" WITH (FORCE)");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the test database " << database << " was not removed: " << e.what();
    }
  }
}

const std::string& WorkDir::DatabaseName(const std::string& alias) const {
  if (!postgres()) throw std::logic_error("SQLite databases have no name in a cluster");
  if (alias == "DB") return db_name_;
  if (alias == "DBU") return dbu_name_;
  throw std::runtime_error("unknown alias " + alias);
}

bool WorkDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::string WorkDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + File(name).string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WorkDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + File(name).string());
}

void WorkDir::Remove(const std::string& name) const { std::filesystem::remove(File(name)); }

std::vector<SqlRow> WorkDir::Sql(const std::string& alias, const std::string& sql) const {
  if (postgres()) return RunOnCluster(sql, DatabaseName(alias));
  // The server may be writing at the same moment: wait for it as it waits for others.
  SqliteDb db = OpenSqliteFile(DatabaseFile(*this, alias));
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw_statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db.get()));
  }
  SqliteStatement statement(raw_statement);
  std::vector<SqlRow> rows;
  for (;;) {
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) return rows;
    if (step != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db.get()));
    SqlRow& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
      const unsigned char* text = sqlite3_column_text(statement.get(), i);
      if (text == nullptr) {
        row.emplace_back();
      } else {
        row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                     static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), i))));
      }
    }
  }
}

std::string WorkDir::SqlValue(const std::string& alias, const std::string& sql) const {
  const std::vector<SqlRow> rows = Sql(alias, sql);
  if (rows.empty() || rows[0].empty() || !rows[0][0]) throw std::runtime_error("no value: " + sql);
  return *rows[0][0];
}

int WorkDir::Count(const std::string& alias, const std::string& from) const {
  return std::stoi(SqlValue(alias, "SELECT COUNT(*) FROM " + from));
}

}  // namespace dravel::test_support
