// The pool of PostgreSQL connections that sessions borrow from for a call:
// its size holds, connections are reused and come back clean, a half-read
// query or a transaction keeps its connection past the call, a borrower past
// the pool fails after the wait with the pool's message, a connection the
// database has dropped is not lent again, and many threads borrow at once.
// On the test run's cluster, each test in a schema and a pool of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "both_engines.h"
#include "engine/engine_config.h"
#include "engine/pool_limits.h"
#include "engine/query.h"
#include "engine/session.h"
#include "error_of.h"
#include "platform/errors.h"
#include "platform/server_counters.h"
#include "wait_until.h"

namespace dravel::testing {
namespace {

using test_support::ErrorOf;

int g_pools = 0;

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A schema and an application name of its own: a new location, so a new
    // pool with the limits below, and its backends told apart from the rest.
    app_name_ = "pool_test_" + std::to_string(getpid()) + "_" + std::to_string(++g_pools);
    RunOnCluster("CREATE SCHEMA " + app_name_);
    saved_limits_ = CurrentPoolLimits();
    SetPoolLimits({2, std::chrono::milliseconds(300)});
    UsePool(app_name_);
  }
  // A pool of its own for DB, under the application name `name`.
  void UsePool(const std::string& name) {
    pool_name_ = name;
    EngineConfig::SetAliases(
        {{"DB", ClusterConninfo() + " application_name=" + name + " options='-c search_path=" + app_name_ + "'"}});
  }
  void TearDown() override {
    SetPoolLimits(saved_limits_);
    EngineConfig::Reset();
    RunOnCluster("DROP SCHEMA " + app_name_ + " CASCADE");
  }

  // The first column of the first row of `sql`, run by `session`.
  static Variant Value(Session& session, const std::string& sql) {
    Query q(session, "Q");
    q.set_database_name("DB");
    q.SetSqlText(sql);
    q.Open();
    return q.value(0);
  }
  static int Backend(Session& session) { return Value(session, "SELECT pg_backend_pid()").integer(); }
  // Connections of this test's pool that the cluster sees, as `session` asks.
  int Backends(Session& session) const {
    return Value(session, "SELECT CAST(count(*) AS INTEGER) FROM pg_stat_activity WHERE application_name = '" +
                              pool_name_ + "'")
        .integer();
  }
  static std::int64_t Timeouts() { return ServerCounters().pool_timeouts.Values()["DB"]; }

  std::string app_name_;   // the schema, and the pool's application name
  std::string pool_name_;  // the application name of the pool in use
  PoolLimits saved_limits_;
};

constexpr const char* kNoFreeConnection = "No free connection to database DB within 0.3 s (pool of 2)";

TEST_F(PoolTest, ACallBorrowsAConnectionAndTheNextCallReusesIt) {
  Session first;
  first.Execute("DB", "CREATE TABLE t (k INTEGER)");
  const int backend = Backend(first);
  EXPECT_EQ(first.connection_count(), 1);
  first.EndOfCall();
  EXPECT_EQ(first.connection_count(), 0);
  EXPECT_FALSE(first.IsConnected("DB"));

  Session second;
  EXPECT_EQ(Backend(second), backend);
  EXPECT_NE(Backend(first), backend) << "while the second holds it, the first gets another";
  EXPECT_EQ(Backends(first), 2);
  first.EndOfCall();
  second.EndOfCall();
  EXPECT_EQ(Backend(first), backend) << "the last one given back is lent first";

}

TEST_F(PoolTest, PastThePoolACallWaitsThenFailsWithThePoolsMessage) {
  Session a, b, c;
  a.Execute("DB", "CREATE TABLE t (k INTEGER)");
  b.Execute("DB", "INSERT INTO t VALUES (1)");
  const std::int64_t timeouts = Timeouts();
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { c.Execute("DB", "INSERT INTO t VALUES (2)"); }), kNoFreeConnection);
  EXPECT_EQ(Timeouts(), timeouts + 1);
  EXPECT_EQ(c.connection_count(), 0);

  a.EndOfCall();
  c.Execute("DB", "INSERT INTO t VALUES (3)");
  EXPECT_EQ(Backends(c), 2);
}

// What must stay on its connection keeps it past the end of the call.
TEST_F(PoolTest, AHalfReadQueryOrATransactionKeepsItsConnection) {
  Session owner;
  owner.Execute("DB", "CREATE TABLE t (k INTEGER)");
  owner.Execute("DB", "INSERT INTO t SELECT generate_series(1, 2500)");
  owner.EndOfCall();
  {
    Query q(owner, "Q");
    q.set_database_name("DB");
    q.SetSqlText("SELECT k FROM t ORDER BY k");
    q.Open();
    for (int i = 0; i < 10; ++i) q.Next();
    owner.EndOfCall();
    EXPECT_EQ(owner.connection_count(), 1) << "the cursor WITH HOLD stands on it";

    Session other, third;
    other.Execute("DB", "DELETE FROM t WHERE k > 100");
    EXPECT_EQ(ErrorOf<DatabaseError>([&] { third.Execute("DB", "DELETE FROM t"); }), kNoFreeConnection);
    other.EndOfCall();

    int rows = 10;
    for (; rows < 1500; q.Next()) ++rows;  // past the first packet: a FETCH on the kept connection
    owner.EndOfCall();
    EXPECT_EQ(owner.connection_count(), 1);
    for (; !q.eof(); q.Next()) ++rows;
    EXPECT_EQ(rows, 2500) << "the query reads on over the rows it began with";
    owner.EndOfCall();
    EXPECT_EQ(owner.connection_count(), 0) << "the cursor closes at the end of the rows";
  }
  owner.EndOfCall();
  EXPECT_EQ(owner.connection_count(), 0);

  {
    Session::Transaction unit(owner, "DB");
    owner.Execute("DB", "INSERT INTO t VALUES (0)");
    owner.EndOfCall();
    EXPECT_EQ(owner.connection_count(), 1) << "inside a transaction";
    unit.Commit();
  }
  owner.EndOfCall();
  EXPECT_EQ(owner.connection_count(), 0);
  Session reader;
  EXPECT_EQ(Value(reader, "SELECT CAST(count(*) AS INTEGER) FROM t").integer(), 101);
}

// Whatever a client's statements changed on the connection is gone when the
// next session borrows it; the engine's own settings are back.
TEST_F(PoolTest, AConnectionComesBackCleanForTheNextSession) {
  Session first;
  const int backend = Backend(first);
  Value(first, "SELECT set_config('search_path', 'pg_catalog', false)");
  Value(first, "SELECT set_config('DateStyle', 'German', false)");
  first.Execute("DB", "CREATE TEMP TABLE scratch (k INTEGER)");
  Value(first, "SELECT pg_advisory_lock(42)");
  first.EndOfCall();

  Session second;
  ASSERT_EQ(Backend(second), backend);
  EXPECT_EQ(Value(second, "SELECT current_setting('search_path')").string(), app_name_);
  EXPECT_EQ(Value(second, "SELECT current_setting('DateStyle')").string(), "ISO, YMD");
  EXPECT_EQ(Value(second, "SELECT CAST(count(*) AS INTEGER) FROM pg_class WHERE relname = 'scratch'").integer(), 0);
  EXPECT_EQ(Value(second, "SELECT CAST(count(*) AS INTEGER) FROM pg_locks WHERE locktype = 'advisory' AND pid = pg_backend_pid()")
                .integer(),
            0);
}

TEST_F(PoolTest, AConnectionTheDatabaseDroppedIsNotLentAgain) {
  Session session;
  session.Execute("DB", "CREATE TABLE t (k INTEGER)");
  const int killed = Backend(session);
  session.EndOfCall();
  RunOnCluster("SELECT pg_terminate_backend(" + std::to_string(killed) + ")");
  // Watched from a connection of the test's own: a session would borrow from
  // the pool, where the dead connection may lie before its goodbye arrives.
  ASSERT_TRUE(test_support::WaitUntil([&] {
    const auto rows = RunOnCluster("SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(killed));
    return rows.at(0).at(0) == "0";
  }));

  // Twice the pool's size of calls: none gets the dead one, none fails.
  for (int call = 0; call < 4; ++call) {
    session.Execute("DB", "INSERT INTO t VALUES (1)");
    EXPECT_NE(Backend(session), killed);
    session.EndOfCall();
  }
  EXPECT_EQ(Backends(session), 1);
}

// Many sessions on their own threads borrow and give back at once: every
// call gets a connection in time, and the cluster never sees more than the
// pool's two.
TEST_F(PoolTest, ThreadsBorrowAtOnceWithinThePool) {
  SetPoolLimits({2, std::chrono::milliseconds(30000)});
  UsePool(app_name_ + "_threads");
  {
    Session setup;
    setup.Execute("DB", "CREATE TABLE t (k INTEGER)");
  }
  constexpr int kThreads = 6;
  constexpr int kCalls = 15;
  std::atomic<int> most{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Session session;
      for (int call = 0; call < kCalls; ++call) {
        try {
          session.Execute("DB", "INSERT INTO t VALUES (?)", {Variant::Integer(t * 100 + call)});
          int seen = Backends(session);
          int before = most.load();
          while (seen > before && !most.compare_exchange_weak(before, seen)) {
          }
        } catch (const Error&) {
          ++failures;
        }
        session.EndOfCall();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(most.load(), 2);
  Session reader;
  EXPECT_EQ(Value(reader, "SELECT CAST(count(*) AS INTEGER) FROM t").integer(), kThreads * kCalls);
}

}  // namespace
}  // namespace dravel::testing
