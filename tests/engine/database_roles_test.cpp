// The server refuses PostgreSQL roles that could do more than the records
// need. PostgreSQL only: SQLite has no roles.
#include "engine/database_roles.h"

#include <gtest/gtest.h>

#include "both_engines.h"
#include "engine/engine_config.h"
#include "error_of.h"
#include "platform/errors.h"

namespace dravel::testing {
namespace {

using test_support::ErrorOf;

// A role belongs to the whole cluster, not to a schema or database, so it would outlive the test.
// TearDown drops it even when an assertion has failed.
class DatabaseRolesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EngineConfig::Reset();
    RunOnCluster("DROP ROLE IF EXISTS dravel_roles_test");
  }
};

TEST_F(DatabaseRolesTest, APrivilegedRoleIsRefusedAndALeastPrivilegedOnePasses) {
  const std::string super = ClusterConninfo();
  // DB is a SQLite directory and has no role to check, so the refusal must name DBU.
  EngineConfig::SetAliases({{"DB", "/srv/sqlite/DB"}, {"DBU", super}});
  EXPECT_EQ(ErrorOf<DatabaseError>([] { RefusePrivilegedRoles(); }),
            "Database DBU: the role dravel_test is a superuser and may create roles and may read the server's "
            "files and may write the server's files and may run the server's programs; the server does not run "
            "on such a role unless started with --allow-superuser");

  // The drop comes first in case an interrupted run left the role behind; CREATE ROLE would fail
  // on an existing one.
  RunOnCluster("DROP ROLE IF EXISTS dravel_roles_test; CREATE ROLE dravel_roles_test LOGIN CREATEROLE");
  // When a libpq connection string names a keyword twice the later value counts, so this user
  // replaces one given earlier in the string.
  EngineConfig::SetAliases({{"DB", super + " user=dravel_roles_test"}});
  EXPECT_EQ(ErrorOf<DatabaseError>([] { RefusePrivilegedRoles(); }),
            "Database DB: the role dravel_roles_test may create roles; the server does not run on such a role "
            "unless started with --allow-superuser");

  // With its one extra right taken away, the same role passes. ErrorOf returns "(no error)" when
  // nothing was thrown.
  RunOnCluster("ALTER ROLE dravel_roles_test NOCREATEROLE");
  EXPECT_EQ(ErrorOf<DatabaseError>([] { RefusePrivilegedRoles(); }), "(no error)");
}

}  // namespace
}  // namespace dravel::testing
