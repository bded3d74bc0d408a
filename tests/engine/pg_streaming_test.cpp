// A query on PostgreSQL streams its rows in a transaction of its own while
// the client reads on, and lets go of that transaction as soon as anything
// else needs the connection or the client goes quiet: what it has not read is
// then kept on the server, and reads on the same. A failure in rows not yet
// read shows when they are read. On the test run's cluster, each test in a
// schema of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "error_of.h"
#include "platform/errors.h"
#include "test_cluster.h"
#include "wait_until.h"

namespace dravel::testing {
namespace {

using test_support::ErrorOf;
using test_support::RunOnCluster;

constexpr int kRows = 3000;  // three packets

int g_schemas = 0;

class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema_ = "streaming_test_" + std::to_string(getpid()) + "_" + std::to_string(++g_schemas);
    RunOnCluster("CREATE SCHEMA " + schema_ + "; CREATE TABLE " + schema_ + ".t (k INTEGER); INSERT INTO " +
                 schema_ + ".t SELECT generate_series(1, " + std::to_string(kRows) + ")");
    // The schema's name is also the application name that tells its
    // backends apart.
    EngineConfig::SetAliases({{"DB", test_support::ClusterConninfo() + " application_name=" + schema_ +
                                          " options='-c search_path=" + schema_ + "'"}});
  }
  void TearDown() override {
    EngineConfig::Reset();
    RunOnCluster("DROP SCHEMA " + schema_ + " CASCADE");
  }

  static std::unique_ptr<Query> OpenQuery(Session& session, const std::string& sql) {
    auto q = std::make_unique<Query>(session, "Q");
    q->set_database_name("DB");
    q->SetSqlText(sql);
    q->Open();
    return q;
  }
  // Reads `q` on to its end and checks that it gives k = first, first + 1,
  // ... up to kRows, each once.
  static void ExpectRowsFrom(Query& q, int first) {
    int expected = first;
    for (; !q.eof(); q.Next()) {
      ASSERT_EQ(q.value(0).integer(), expected);
      ++expected;
    }
    EXPECT_EQ(expected, kRows + 1);
  }
  // The state of this test's backends as the cluster sees them.
  std::string BackendStates() const {
    std::string states;
    for (const auto& row : RunOnCluster("SELECT state || CASE WHEN backend_xmin IS NULL THEN '' ELSE ' (xmin)' END "
                                        "FROM pg_stat_activity WHERE application_name = '" +
                                        schema_ + "' ORDER BY pid")) {
      states += (states.empty() ? "" : ", ") + row.at(0).value_or("?");
    }
    return states;
  }
  std::string Count(const std::string& where) const {
    return *RunOnCluster("SELECT count(*) FROM " + schema_ + ".t WHERE " + where).at(0).at(0);
  }

  std::string schema_;
};

TEST_F(StreamingTest, AQuietClientsHalfReadQueryHoldsNoTransactionAndReadsOnTheSame) {
  Session session;
  auto q = OpenQuery(session, "SELECT k FROM t ORDER BY k");
  for (int i = 0; i < 10; ++i) q->Next();
  session.EndOfCall();

  // The client sleeps: its transaction ends, nothing of it holds back
  // VACUUM (no snapshot) or DDL (no lock).
  EXPECT_TRUE(test_support::WaitUntil([&] { return BackendStates() == "idle"; })) << BackendStates();
  RunOnCluster("SET lock_timeout = '5s'; ALTER TABLE " + schema_ + ".t ADD COLUMN extra INTEGER; DELETE FROM " +
               schema_ + ".t WHERE k > 100");

  ExpectRowsFrom(*q, 11);  // the rows as they were when the query opened
  q.reset();
  session.EndOfCall();
  EXPECT_EQ(session.connection_count(), 0);
}

TEST_F(StreamingTest, AnotherStatementOfTheSessionCommitsAtOnceBesideAHalfReadQuery) {
  Session session;
  auto q = OpenQuery(session, "SELECT k FROM t ORDER BY k");
  for (int i = 0; i < 10; ++i) q->Next();

  // On the same connection: its edit is not held in the query's transaction.
  session.Execute("DB", "UPDATE t SET k = -k WHERE k <= 1500");
  EXPECT_EQ(Count("k < 0"), "1500") << "seen from outside at once";
  {
    Session::Transaction unit(session, "DB");
    session.Execute("DB", "INSERT INTO t VALUES (0)");
    unit.Commit();
  }
  EXPECT_EQ(Count("k = 0"), "1");

  ExpectRowsFrom(*q, 11);
}

TEST_F(StreamingTest, AFailureInRowsNotYetReadShowsWhenTheyAreRead) {
  Session session;
  // Row 2500 fails: in the third packet.
  const std::string failing = "SELECT 1 / (x - 2500) FROM generate_series(1, " + std::to_string(kRows) + ") x";
  auto streaming = OpenQuery(session, failing);
  EXPECT_EQ(ErrorOf<DatabaseError>([&] {
              for (; !streaming->eof(); streaming->Next()) {
              }
            }),
            "Q: division by zero");
  streaming.reset();

  // The same, the rest kept on the server because another statement came.
  auto kept = OpenQuery(session, failing);
  kept->Next();
  session.Execute("DB", "INSERT INTO t VALUES (0)");
  EXPECT_EQ(Count("k = 0"), "1") << "the statement that came is not spoilt by the query's failure";
  EXPECT_EQ(ErrorOf<DatabaseError>([&] {
              for (; !kept->eof(); kept->Next()) {
              }
            }),
            "Q: division by zero");
  kept.reset();

  // The connection is clean for what comes next, and goes back to the pool.
  auto after = OpenQuery(session, "SELECT k FROM t WHERE k > 0 ORDER BY k");
  ExpectRowsFrom(*after, 1);
  after.reset();
  session.EndOfCall();
  EXPECT_EQ(session.connection_count(), 0);
  EXPECT_EQ(BackendStates(), "idle");
}

}  // namespace
}  // namespace dravel::testing
