// A query left open halfway through its rows must not stop its session from
// writing once another session has written: the open query keeps reading the
// rows it began with, and writes and new queries see the latest data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/query.h"
#include "engine/session.h"
#include "engine_fixture.h"

namespace dravel {
namespace {

class OpenQueryWritesTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    testing::RawDb raw(DbFile());
    raw.Exec("PRAGMA journal_mode=WAL");
    raw.Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
    for (int i = 1; i <= 10; ++i) {
      raw.Exec("INSERT INTO T VALUES (" + std::to_string(i) + ", 'row" + std::to_string(i) + "')");
    }
  }

  // A query of `session` over T in ID order, open and standing on its second row.
  static std::unique_ptr<Query> HalfRead(Session& session, bool live = false) {
    auto query = std::make_unique<Query>(session, "QueryT");
    query->set_database_name("DB");
    query->set_request_live(live);
    query->SetSqlText("SELECT ID, NAME FROM T ORDER BY ID");
    query->Open();
    query->Next();
    return query;
  }

  // Another session's committed write.
  void OtherSessionInserts(int id) {
    Session other("Other");
    other.Execute("DB", "INSERT INTO T (ID, NAME) VALUES (?, 'other')", {Variant::Integer(id)});
  }

  static std::vector<int> ReadRest(Query& query) {
    std::vector<int> ids;
    for (; !query.eof(); query.Next()) ids.push_back(query.value(0).integer());
    return ids;
  }

  int CountRows(const std::string& where = "1") {
    testing::RawDb raw(DbFile());
    return static_cast<int>(raw.Int("SELECT COUNT(*) FROM T WHERE " + where));
  }
};

TEST_F(OpenQueryWritesTest, WritesOfTheSessionGoOnAndTheOpenQueryReadsItsOwnRows) {
  Session session;
  std::unique_ptr<Query> open = HalfRead(session);
  OtherSessionInserts(100);

  // A plain statement, a unit and a query's statement, all after the other write.
  EXPECT_EQ(session.Execute("DB", "UPDATE T SET NAME = 'mine' WHERE ID = 5"), 1);
  {
    Session::Transaction unit(session, "DB");
    session.Execute("DB", "DELETE FROM T WHERE ID = 10");
    unit.Commit();
  }
  Query exec(session, "QueryExec");
  exec.set_database_name("DB");
  exec.SetSqlText("INSERT INTO T (ID, NAME) VALUES (200, 'exec')");
  exec.ExecSQL();
  EXPECT_EQ(exec.rows_affected(), 1);

  // A new query of the session sees everything written since.
  Query fresh(session, "QueryFresh");
  fresh.set_database_name("DB");
  fresh.SetSqlText("SELECT ID, NAME FROM T ORDER BY ID");
  fresh.Open();
  EXPECT_EQ(ReadRest(fresh), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 200}));

  // The open query goes on over the rows it began with.
  EXPECT_EQ(ReadRest(*open), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(CountRows("NAME = 'mine'"), 1);
}

TEST_F(OpenQueryWritesTest, EditsThroughAnOpenLiveQueryAfterAnotherWriteStayTogetherInOneUnit) {
  // As the rebuild of a table through its query does: delete from the
  // current row on, append, commit.
  Session session;
  std::unique_ptr<Query> open = HalfRead(session, /*live=*/true);
  OtherSessionInserts(100);
  {
    Session::Transaction unit(session, "DB");
    while (!open->eof()) open->Delete();
    open->AppendRecord({Variant::Integer(50), Variant::String("new")});
    unit.Commit();
  }
  open->Close();
  // Row 1 was before the current row; row 100 was never in the open result.
  EXPECT_EQ(CountRows(), 3);
  EXPECT_EQ(CountRows("ID IN (1, 50, 100)"), 3);
}

TEST_F(OpenQueryWritesTest, AUnitRolledBackUndoesEditsMadeThroughAnOpenQuery) {
  Session session;
  std::unique_ptr<Query> open = HalfRead(session, /*live=*/true);
  OtherSessionInserts(100);
  {
    Session::Transaction unit(session, "DB");
    open->Delete();
    open->AppendRecord({Variant::Integer(50), Variant::String("new")});
  }
  EXPECT_EQ(CountRows(), 11);
  EXPECT_EQ(CountRows("ID = 50"), 0);
}

TEST_F(OpenQueryWritesTest, AFurtherConnectionOnlyWhileAQueryStandsInItsRows) {
  Session session;
  session.Execute("DB", "UPDATE T SET NAME = NAME");
  EXPECT_EQ(session.connection_count(), 1);
  {
    std::unique_ptr<Query> open = HalfRead(session);
    session.Execute("DB", "UPDATE T SET NAME = NAME");
    EXPECT_EQ(session.connection_count(), 2);
    std::unique_ptr<Query> second = HalfRead(session);
    EXPECT_EQ(session.connection_count(), 2);  // the second was free when it opened
    session.Execute("DB", "UPDATE T SET NAME = NAME");
    EXPECT_EQ(session.connection_count(), 3);
  }
  // Closed queries free their connections again: nothing more is opened.
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<Query> open = HalfRead(session);
    ReadRest(*open);
    session.Execute("DB", "UPDATE T SET NAME = NAME");
  }
  EXPECT_EQ(session.connection_count(), 3);
}

}  // namespace
}  // namespace dravel
