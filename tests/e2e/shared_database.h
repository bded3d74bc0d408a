// The one database several servers work on, each server in a working
// directory of its own (dir.txt, Registr.txt, List.txt): the demo's
// databases in the test run's PostgreSQL cluster, or the SQLite files of one
// working directory.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "server_harness.h"

struct pg_conn;  // libpq's PGconn

namespace dravel::e2e {

enum class Store { kSqliteFiles, kPostgres };
inline void PrintTo(Store store, std::ostream* os) {
  *os << (store == Store::kPostgres ? "PostgreSQL" : "SQLite files");
}

// A connection of the test cluster's superuser to one database, beside the
// servers (a session lock it takes lasts as long as it does).
class PgSession {
 public:
  explicit PgSession(const std::string& database);
  ~PgSession();
  PgSession(const PgSession&) = delete;
  PgSession& operator=(const PgSession&) = delete;

  // Runs one statement; its rows as UTF-8 texts. Throws std::runtime_error
  // with libpq's text.
  std::vector<test_support::SqlRow> Sql(const std::string& sql);

 private:
  ::pg_conn* connection_;
};

// The demo built by dravel-demo --postgres in the test cluster: its two
// databases and its role of least privilege, with names of this process's
// own. Dropped at the end.
class PostgresDemoDatabase {
 public:
  PostgresDemoDatabase();
  ~PostgresDemoDatabase();
  PostgresDemoDatabase(const PostgresDemoDatabase&) = delete;
  PostgresDemoDatabase& operator=(const PostgresDemoDatabase&) = delete;

  // engine.conf of a working directory that works on these databases as the role.
  const std::string& engine_conf() const { return engine_conf_; }
  // The name of database DB or DBU.
  const std::string& database(const std::string& alias) const { return alias == "DBU" ? dbu_name_ : db_name_; }
  // Runs one statement on database DB or DBU as the superuser, outside every
  // server (PgSession::Sql).
  std::vector<test_support::SqlRow> Sql(const std::string& alias, const std::string& sql) const;

 private:
  std::string db_name_, dbu_name_, role_, engine_conf_;
};

// Points the engine.conf of `other` at the SQLite files of `owner`: SQLite
// locks its files across the processes of one host, and WAL lets readers and
// a writer meet.
void ShareSqliteFiles(const test_support::WorkDir& owner, const test_support::WorkDir& other);

}  // namespace dravel::e2e
