/*
 * Gives tests a database that several servers can share, in PostgreSQL or in SQLite files.
 * PostgresDemoDatabase has the demo program build its databases and role, keeps the resulting
 * engine.conf text for the servers' working directories, and drops everything in its destructor.
 * PgSession holds one libpq connection open across statements, while PostgresDemoDatabase::Sql
 * goes through RunOnCluster.
 */
#include "shared_database.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "child_process.h"
#include "test_cluster.h"
#include "temp_dir.h"

namespace dravel::e2e {
namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

PgSession::PgSession(const std::string& database)
    : connection_(PQconnectdb((test_support::ClusterConninfo() + " dbname=" + database).c_str())) {
  // PQconnectdb returns an object even when it fails, and the destructor does not run after a
  // throwing constructor, so it is finished here. The message is copied first because it lives
  // inside the connection.
  if (PQstatus(connection_) != CONNECTION_OK) {
    const std::string failure = PQerrorMessage(connection_);
    PQfinish(connection_);
    throw std::runtime_error(failure);
  }
}

PgSession::~PgSession() { PQfinish(connection_); }

std::vector<test_support::SqlRow> PgSession::Sql(const std::string& sql) {
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection_, sql.c_str()), &PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(std::string(PQerrorMessage(connection_)) + " in " + sql);
  }
  // A statement that returns no rows has zero tuples and gives an empty vector.
  std::vector<test_support::SqlRow> rows(PQntuples(result.get()));
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    for (int c = 0; c < PQnfields(result.get()); ++c) {
      // PQgetvalue returns an empty string for NULL as well; only PQgetisnull tells the two apart.
      rows[r].push_back(PQgetisnull(result.get(), r, c) ? std::nullopt
                                                        : std::optional<std::string>(PQgetvalue(result.get(), r, c)));
    }
  }
  return rows;
}

PostgresDemoDatabase::PostgresDemoDatabase() {
  static std::atomic<int> made{0};
  // The process id separates concurrent test processes, the counter the objects within one: the
  // second object of process 4711 gets scaling_4711_2_db, scaling_4711_2_dbu and the role
  // scaling_4711_2.
  const std::string stem = "scaling_" + std::to_string(getpid()) + "_" + std::to_string(++made);
  db_name_ = stem + "_db";
  dbu_name_ = stem + "_dbu";
  role_ = stem;
  test_support::TempDir dir("dravel-pg-demo");
  const test_support::RunResult built = test_support::Run(
      {DRAVEL_DEMO, "--postgres", test_support::ClusterConninfo(), "--db-name", db_name_, "--dbu-name", dbu_name_,
       "--role", role_, dir.File("work")},
      test_support::kProcessPatience);
  if (built.exit_code != 0) throw std::runtime_error("dravel-demo --postgres: " + built.out);
  engine_conf_ = FileText(dir.path() / "work" / "engine.conf");
}

PostgresDemoDatabase::~PostgresDemoDatabase() {
  try {
    // FORCE ends sessions still connected, which would otherwise block the drop. The role goes
    // last, since PostgreSQL refuses to drop one that databases still depend on.
    test_support::RunOnCluster("DROP DATABASE IF EXISTS " + db_name_ + " WITH (FORCE)");
    test_support::RunOnCluster("DROP DATABASE IF EXISTS " + dbu_name_ + " WITH (FORCE)");
    test_support::RunOnCluster("DROP ROLE IF EXISTS " + role_);
  } catch (const std::exception&) {
    // The cluster goes with the test run anyway.
  }
}

std::vector<test_support::SqlRow> PostgresDemoDatabase::Sql(const std::string& alias, const std::string& sql) const {
  return test_support::RunOnCluster(sql, database(alias));
}

void ShareSqliteFiles(const test_support::WorkDir& owner, const test_support::WorkDir& other) {
  other.Write("engine.conf", "DB=" + owner.DbDir().string() + "/\nDBU=" + owner.DbuDir().string() + "/\n");
}

}  // namespace dravel::e2e
