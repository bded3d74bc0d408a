// The engine's tests that hold for both stores: each runs once on SQLite
// files in a temporary directory and once on PostgreSQL, in schemas of their
// own in the test run's cluster (scripts/pg-cluster.sh; the file that
// DRAVEL_TEST_PG names holds its connection string). A missing cluster fails
// the PostgreSQL cases.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"
#include "test_cluster.h"

namespace dravel::testing {

enum class Engine { kSqlite, kPostgres };

using test_support::ClusterConninfo;
using test_support::RunOnCluster;

std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

class BothEngines : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool postgres() const { return GetParam() == Engine::kPostgres; }
  // The engine's own text for a missing table `name` (as written).
  std::string NoSuchTable(const std::string& name) const;
  // A column type that the two engines spell differently.
  std::string BlobType() const { return postgres() ? "BYTEA" : "BLOB"; }
  // Runs `sql` on the admin connection (PostgreSQL) or a handle of DB's
  // file (SQLite) outside any session.
  void RunOutside(const std::string& sql);

  test_support::TempDir temp_{"dravel-engines"};
  std::string db_location_;
  std::string schema_;  // PostgreSQL: the schema of DB; DBU's is schema_ + "_u"
};

}  // namespace dravel::testing
