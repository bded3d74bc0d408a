// What the engine counts for the metrics (platform/server_counters.h): a
// statement that has to wait for another connection's lock, and the
// connections open per alias.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/session.h"
#include "engine_fixture.h"
#include "platform/server_counters.h"
#include "wait_until.h"

namespace dravel {
namespace {

class EngineCountersTest : public testing::EngineTest {};

std::uint64_t BusyWaits() { return ServerCounters().busy_waits.load(); }

std::int64_t OpenConnections(const std::string& alias) {
  const auto values = ServerCounters().open_connections.Values();
  const auto found = values.find(alias);
  return found == values.end() ? 0 : found->second;
}

TEST_F(EngineCountersTest, AStatementThatMeetsALockWaitsOnceCountedAndThenRuns) {
  Session holder;
  holder.Execute("DBU", "CREATE TABLE T (N INTEGER)");
  const std::uint64_t before = BusyWaits();
  auto unit = std::make_unique<Session::Transaction>(holder, "DBU");  // holds the write lock
  holder.Execute("DBU", "INSERT INTO T VALUES (1)");

  std::thread waiter([] {
    Session other;
    other.Execute("DBU", "INSERT INTO T VALUES (2)");  // waits for the lock, then runs
  });
  // The waiter is counted while it waits: only then is the lock let go.
  EXPECT_TRUE(test_support::WaitUntil([&] { return BusyWaits() > before; }, std::chrono::milliseconds(60000)));
  unit->Commit();
  unit.reset();
  waiter.join();
  EXPECT_EQ(BusyWaits() - before, 1u);
  EXPECT_EQ(holder.Execute("DBU", "DELETE FROM T"), 2);  // both rows were written
}

TEST_F(EngineCountersTest, ConnectionsCountPerAliasWhileTheirSessionLives) {
  const std::int64_t db = OpenConnections("DB");
  const std::int64_t dbu = OpenConnections("DBU");
  {
    Session s;
    s.Execute("db", "CREATE TABLE A (N INTEGER)");  // the alias in any letter case
    s.Execute("DBU", "CREATE TABLE B (N INTEGER)");
    EXPECT_EQ(OpenConnections("DB") - db, 1);
    EXPECT_EQ(OpenConnections("DBU") - dbu, 1);
  }
  EXPECT_EQ(OpenConnections("DB"), db);
  EXPECT_EQ(OpenConnections("DBU"), dbu);
}

}  // namespace
}  // namespace dravel
