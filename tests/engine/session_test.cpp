/*
 * Checks Session against real database files: session names, connections per alias, bound
 * statements, nested transaction units, fresh fills and two writers on one file. Each test makes
 * its own Session and reaches the store through aliases such as DB and DBU, while a separate
 * testing::RawDb often reads the same file from outside and so sees only what was committed. The
 * fixture supplies the directory and the file paths.
 */
#include "engine/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "engine/connection.h"
#include "engine_fixture.h"
#include "platform/errors.h"

namespace dravel {
namespace {

using SessionTest = testing::EngineTest;

// Reads the digits after the last underscore, so "Session1_7" gives 7. A name without digits there
// makes std::stoi throw.
int NumberOf(const Session& s) { return std::stoi(s.name().substr(s.name().rfind('_') + 1)); }

TEST_F(SessionTest, NamesAreUniqueAndNeverReusedAcrossThreads) {
  int first;
  {
    Session s;
    first = NumberOf(s);
    EXPECT_EQ(s.name(), "Session1_" + std::to_string(first));
  }
  Session after;  // the number of a destroyed session is not given again
  // Exactly one more, so this holds only while nothing else in the process creates a Session
  // between the two.
  EXPECT_EQ(NumberOf(after), first + 1);

  std::mutex mutex;
  std::set<std::string> names;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        Session s;
        // The lock is taken after the Session is built and released before it is destroyed, so the
        // threads really race for numbers and only the set is guarded.
        std::lock_guard<std::mutex> lock(mutex);
        names.insert(s.name());
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(names.size(), 200u);
  EXPECT_EQ(names.count(after.name()), 0u);
  EXPECT_EQ(Session("Other").name().rfind("Other_", 0), 0u);
}

TEST_F(SessionTest, OneConnectionPerAliasOpenedOnFirstUseAndKept) {
  Session s;
  EXPECT_EQ(s.connection_count(), 0);
  EXPECT_FALSE(std::filesystem::exists(DbFile()));
  StoreConnection& db = s.Database("DB");
  EXPECT_TRUE(std::filesystem::exists(DbFile()));
  // The same address means that the alias is matched without letter case and the open connection
  // is reused.
  EXPECT_EQ(&s.Database("db"), &db);
  EXPECT_TRUE(s.IsConnected("Db"));
  EXPECT_FALSE(s.IsConnected("DBU"));
  StoreConnection& dbu = s.Database("DBU");
  EXPECT_NE(&dbu, &db);
  EXPECT_EQ(s.connection_count(), 2);
  EXPECT_EQ(dynamic_cast<Connection&>(db).file(), DbFile());
}

TEST_F(SessionTest, DatabasesRunInWalMode) {
  Session s;
  s.Database("DB");
  testing::RawDb raw(DbFile());
  // WAL mode is recorded in the database file, so a second connection sees it too.
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
}

TEST_F(SessionTest, UnknownAliasAndUnopenableDirectoryFail) {
  Session s;
  EXPECT_THROW(s.Database("NOPE"), DatabaseError);
  // No configuration at all: engine.conf is looked for in the current directory.
  auto previous = std::filesystem::current_path();
  // The file is looked up by a relative name, so moving to the temporary directory makes the
  // lookup fail. The current directory belongs to the whole process and is put back below.
  std::filesystem::current_path(temp_.path());
  EngineConfig::Reset();
  try {
    s.Database("DB");
    ADD_FAILURE();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file engine.conf");
  }
  std::filesystem::current_path(previous);
  EngineConfig::SetAliases({{"DB", (temp_.path() / "missing" / "dir").string()}});
  EXPECT_THROW(s.Database("DB"), DatabaseError);
  // None of the three failed opens may leave a connection behind.
  EXPECT_EQ(s.connection_count(), 0);
}

TEST_F(SessionTest, ExecuteBindsValuesAndCountsChangedRows) {
  Session s;
  s.Execute("DB", "CREATE TABLE T (A INTEGER, B VARCHAR(10), D DATE, TS TIMESTAMP)");
  EXPECT_EQ(s.Execute("DB", "INSERT INTO T VALUES (?, ?, ?, ?)",
                      {Variant::Integer(1), Variant::String("\xE0"), Variant::Date(45000), Variant::Date(45000)},
                      {FieldKind::kInteger, FieldKind::kString, FieldKind::kDate, FieldKind::kDateTime}),
            1);
  // No kinds are given here, and TS stays NULL. That, and the half day in D, keep this row out of
  // the UPDATE below, which expects one row.
  EXPECT_EQ(s.Execute("DB", "INSERT INTO T (A, D) VALUES (?, ?)", {Variant::Integer(2), Variant::Date(45000.5)}), 1);
  // Located by the stored forms the kinds give.
  EXPECT_EQ(s.Execute("DB", "UPDATE T SET A = A + 10 WHERE D = ? AND TS = ?", {Variant::Date(45000), Variant::Date(45000)},
                      {FieldKind::kDate, FieldKind::kDateTime}),
            1);
  EXPECT_EQ(s.Execute("DB", "DELETE FROM T"), 2);
  testing::RawDb raw(DbFile());
  EXPECT_EQ(raw.Int("SELECT count(*) FROM T"), 0);
  EXPECT_THROW(s.Execute("DB", "INSERT INTO T (A) VALUES (?)", {}), DatabaseError);
  EXPECT_THROW(s.Execute("DB", "INSERT INTO Missing VALUES (1)"), DatabaseError);
}

TEST_F(SessionTest, TransactionsCommitRollBackAndNest) {
  Session s;
  s.Execute("DB", "CREATE TABLE T (A INTEGER)");
  testing::RawDb raw(DbFile());
  {
    Session::Transaction unit(s, "DB");
    s.Execute("DB", "INSERT INTO T VALUES (1)");
    EXPECT_EQ(raw.Int("SELECT count(*) FROM T"), 0);  // not visible outside before commit
    unit.Commit();
  }
  EXPECT_EQ(raw.Int("SELECT count(*) FROM T"), 1);
  {
    Session::Transaction unit(s, "DB");
    s.Execute("DB", "INSERT INTO T VALUES (2)");
  }  // no commit: rolled back
  EXPECT_EQ(raw.Int("SELECT count(*) FROM T"), 1);
  {
    // Row 3 belongs to the outer unit, 4 is undone with its inner unit, and 5 is kept by both
    // commits; with 1 from the first block the table ends as 1,3,5.
    Session::Transaction outer(s, "DB");
    s.Execute("DB", "INSERT INTO T VALUES (3)");
    {
      Session::Transaction inner(s, "DB");
      s.Execute("DB", "INSERT INTO T VALUES (4)");
    }  // the inner unit alone is undone
    {
      Session::Transaction inner(s, "DB");
      s.Execute("DB", "INSERT INTO T VALUES (5)");
      inner.Commit();
    }
    outer.Commit();
  }
  EXPECT_EQ(raw.Text("SELECT group_concat(A) FROM (SELECT A FROM T ORDER BY A)"), "1,3,5");
}

TEST_F(SessionTest, AFreshFillWritesItsRowsAndLeavesTheFileInWalMode) {
  Session s;
  s.Execute("DB", "CREATE TABLE T (A INTEGER)");
  s.FillFresh("DB", [&] {
    for (int i = 0; i < 3; ++i) s.Execute("DB", "INSERT INTO T VALUES (?)", {Variant::Integer(i)});
  });
  testing::RawDb raw(DbFile());
  EXPECT_EQ(raw.Text("SELECT group_concat(A) FROM (SELECT A FROM T ORDER BY A)"), "0,1,2");
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
  // A failed fill reaches the caller, who builds the file anew.
  EXPECT_THROW(s.FillFresh("DU", [] { throw DatabaseError("fill failed"); }), DatabaseError);
  EXPECT_THROW(s.FillFresh("DB", [] { throw DatabaseError("fill failed"); }), DatabaseError);
}

TEST_F(SessionTest, TwoSessionsWriteTheSameFileAtOnce) {
  {
    Session setup;
    setup.Execute("DBU", "CREATE TABLE T (W INTEGER, N INTEGER)");
  }
  constexpr int kRows = 200;
  std::atomic<int> failures{0};
  auto writer = [&](int w) {
    Session s;
    for (int i = 0; i < kRows; ++i) {
      // An exception leaving a thread function would end the process, so errors are counted
      // instead. The unit lives inside the try, so it is already rolled back when the handler
      // runs.
      try {
        // A unit that holds the write lock a while, so the other waits on it.
        Session::Transaction unit(s, "DBU");
        s.Execute("DBU", "INSERT INTO T VALUES (?, ?)", {Variant::Integer(w), Variant::Integer(i)});
        // Touches every row this writer has inserted so far, i + 1 of them when nothing failed, so
        // the units grow longer as the loop goes on.
        s.Execute("DBU", "UPDATE T SET N = N WHERE W = ?", {Variant::Integer(w)});
        unit.Commit();
      } catch (const Error&) {
        ++failures;
      }
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
  testing::RawDb raw(DbuFile());
  EXPECT_EQ(raw.Int("SELECT count(*) FROM T WHERE W = 1"), kRows);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM T WHERE W = 2"), kRows);
}

}  // namespace
}  // namespace dravel
