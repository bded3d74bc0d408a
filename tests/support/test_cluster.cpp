/*
 * Reaches the test cluster through libpq, with the connection string taken from the file that
 * DRAVEL_TEST_PG names. Each query opens a connection of its own and closes it on return or throw,
 * so no session state carries over from one call to the next. The lock instead keeps its
 * connection open, because an advisory lock lives as long as its session.
 */
#include "test_cluster.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace dravel::test_support {
namespace {

constexpr Oid kBooleanType = 16;  // pg_type.oid of boolean

}  // namespace

std::string ClusterConninfo() {
  const char* record = std::getenv("DRAVEL_TEST_PG");
  if (record == nullptr) throw std::runtime_error("DRAVEL_TEST_PG is not set: run the test through ctest");
  std::ifstream in(record);
  std::string conninfo;
  if (!std::getline(in, conninfo)) throw std::runtime_error(std::string("no cluster record in ") + record);
  return conninfo;
}

std::vector<SqlRow> RunOnCluster(const std::string& sql, const std::string& database) {
  // With an empty database the second key is null, which ends the list early and leaves the
  // database of the connection string in force.
  const std::string conninfo = ClusterConninfo();
  // The first dbname is the whole connection string; a later one names the database.
  const char* keys[] = {"dbname", database.empty() ? nullptr : "dbname", nullptr};
  const char* values[] = {conninfo.c_str(), database.c_str(), nullptr};
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdbParams(keys, values, 1), &PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
  // PQexec returns the result of the last statement only; a command without rows gives an empty
  // vector.
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    throw std::runtime_error(std::string(PQerrorMessage(conn.get())) + " in " + sql);
  }
  std::vector<SqlRow> rows;
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    SqlRow& row = rows.emplace_back();
    for (int c = 0; c < PQnfields(result.get()); ++c) {
      if (PQgetisnull(result.get(), r, c)) {
        row.emplace_back();
      } else if (PQftype(result.get(), c) == kBooleanType) {
        row.emplace_back(*PQgetvalue(result.get(), r, c) == 't' ? "1" : "0");
      } else {
        row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                     static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
      }
    }
  }
  return rows;
}

ClusterLock::ClusterLock(long long key) : conn_(PQconnectdb(ClusterConninfo().c_str())) {
  // A destructor does not run for an object whose constructor throws, so this guard closes the
  // connection on failure until release() leaves it to the destructor.
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn(conn_, &PQfinish);
  if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
  const std::string sql = "SELECT pg_advisory_lock(" + std::to_string(key) + ")";
  // Blocks until any other session holding the key lets go.
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn_, sql.c_str()), &PQclear);
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(conn_));
  conn.release();
}

// Ending the session gives the lock back.
ClusterLock::~ClusterLock() { PQfinish(conn_); }

}  // namespace dravel::test_support
