// The test run's PostgreSQL cluster (scripts/pg-cluster.sh, the ctest fixture
// pg_cluster): its connection string, and SQL on its databases as its
// superuser through libpq, beside the code under test.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct pg_conn;  // libpq's connection

namespace dravel::test_support {

// One row of a direct SQL query: each value as UTF-8 text, nullopt for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

// The cluster's superuser connection string, read from the file that
// DRAVEL_TEST_PG names. Throws std::runtime_error when there is none: a test
// that needs the cluster fails without it.
std::string ClusterConninfo();

// Runs `sql` (one or more statements, UTF-8) on `database` of the cluster
// (its default database when empty) and returns the rows of the last one,
// each value in PostgreSQL's text form except booleans: "1" and "0", as
// SQLite keeps them.
// Throws std::runtime_error with PostgreSQL's text on failure.
std::vector<SqlRow> RunOnCluster(const std::string& sql, const std::string& database = "");

// A session-level advisory lock of the cluster, held by a connection of its
// own from construction to destruction: test processes that share a piece
// of the cluster take turns with it. Throws std::runtime_error.
class ClusterLock {
 public:
  explicit ClusterLock(long long key);
  ~ClusterLock();
  ClusterLock(const ClusterLock&) = delete;
  ClusterLock& operator=(const ClusterLock&) = delete;

 private:
  ::pg_conn* conn_;
};

}  // namespace dravel::test_support
