#include "shared_database.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "child_process.h"
#include "temp_dir.h"

namespace dravel::e2e {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Connects as the superuser to `database` (empty: the cluster's own).
Connection Connect(const std::string& database) {
  std::string conninfo = ClusterConninfo();
  if (!database.empty()) conninfo += " dbname=" + database;
  Connection connection(PQconnectdb(conninfo.c_str()), &PQfinish);
  if (PQstatus(connection.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(connection.get()));
  return connection;
}

std::vector<test_support::SqlRow> Run(PGconn* connection, const std::string& sql) {
  Result result(PQexec(connection, sql.c_str()), &PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(std::string(PQerrorMessage(connection)) + " in " + sql);
  }
  std::vector<test_support::SqlRow> rows(PQntuples(result.get()));
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    for (int c = 0; c < PQnfields(result.get()); ++c) {
      rows[r].push_back(PQgetisnull(result.get(), r, c) ? std::nullopt
                                                        : std::optional<std::string>(PQgetvalue(result.get(), r, c)));
    }
  }
  return rows;
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ClusterConninfo() {
  const char* record = std::getenv("DRAVEL_TEST_PG");
  if (record == nullptr) throw std::runtime_error("DRAVEL_TEST_PG is not set: run the test through ctest");
  std::ifstream in(record);
  std::string conninfo;
  if (!std::getline(in, conninfo)) throw std::runtime_error(std::string("no cluster record in ") + record);
  return conninfo;
}

PostgresDemoDatabase::PostgresDemoDatabase() {
  static std::atomic<int> made{0};
  const std::string stem = "scaling_" + std::to_string(getpid()) + "_" + std::to_string(++made);
  db_name_ = stem + "_db";
  dbu_name_ = stem + "_dbu";
  role_ = stem;
  test_support::TempDir dir("dravel-pg-demo");
  const test_support::RunResult built =
      test_support::Run({DRAVEL_DEMO, "--postgres", ClusterConninfo(), "--db-name", db_name_, "--dbu-name", dbu_name_,
                         "--role", role_, dir.File("work")},
                        test_support::kProcessPatience);
  if (built.exit_code != 0) throw std::runtime_error("dravel-demo --postgres: " + built.out);
  engine_conf_ = FileText(dir.path() / "work" / "engine.conf");
}

PostgresDemoDatabase::~PostgresDemoDatabase() {
  try {
    Connection connection = Connect("");
    Run(connection.get(), "DROP DATABASE IF EXISTS " + db_name_ + " WITH (FORCE)");
    Run(connection.get(), "DROP DATABASE IF EXISTS " + dbu_name_ + " WITH (FORCE)");
    Run(connection.get(), "DROP ROLE IF EXISTS " + role_);
  } catch (const std::exception&) {
    // The cluster goes with the test run anyway.
  }
}

std::vector<test_support::SqlRow> PostgresDemoDatabase::Sql(const std::string& alias, const std::string& sql) const {
  Connection connection = Connect(alias == "DBU" ? dbu_name_ : db_name_);
  return Run(connection.get(), sql);
}

void ShareSqliteFiles(const test_support::WorkDir& owner, const test_support::WorkDir& other) {
  other.Write("engine.conf", "DB=" + owner.DbDir().string() + "/\nDBU=" + owner.DbuDir().string() + "/\n");
}

}  // namespace dravel::e2e
