// The numbered archive's replacement of a table (engine/table_archive.h) on
// both stores: archive folder 1 is DB/1/ on SQLite and the schema beside the
// working one on PostgreSQL. The archive lock is PostgreSQL's alone.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "both_engines.h"
#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine/table_archive.h"
#include "engine/table_files.h"
#include "error_of.h"
#include "platform/errors.h"
#include "wait_until.h"

namespace dravel::testing {
namespace {

using test_support::ErrorOf;

// Gives each test a table T with keys 1, 2 and 3 both in the working place and in archive folder
// 1. Tests change one side through the DB or ARC alias, run a TableArchive and compare keys, so
// the rows show which way a copy went and whether a failed one altered anything.
class TableArchiveCases : public BothEngines {
 protected:
  void SetUp() override {
    BothEngines::SetUp();
    folder_dir_ = db_location_ + "/1";
    // ARC: the tables of archive folder 1, for reading and arranging them.
    auto aliases = EngineConfig::Aliases();
    if (postgres()) {
      archive_schema_ = ArchiveSchemaName(schema_, 1);
      // The search_path makes a plain T on this connection mean the archive's table, so Keys can
      // use the same SQL for both stores.
      aliases.push_back({"ARC", ClusterConninfo() + " options='-c search_path=" + archive_schema_ + "'"});
    } else {
      std::filesystem::create_directories(folder_dir_);
      aliases.push_back({"ARC", folder_dir_});
    }
    EngineConfig::SetAliases(aliases);
    session_.Execute("DB", "CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(10))");
    for (int k : {1, 2, 3}) session_.Execute("DB", "INSERT INTO T (K, V) VALUES (" + std::to_string(k) + ", 'w')");
    if (postgres()) {
      RunOutside("CREATE SCHEMA " + archive_schema_ + "; CREATE TABLE " + archive_schema_ +
                 ".T (LIKE T INCLUDING ALL); INSERT INTO " + archive_schema_ + ".T SELECT * FROM T");
    } else {
      TableFiles::CopyTable(db_location_, "T.db", folder_dir_, "T.db");
    }
  }

  void TearDown() override {
    if (postgres()) RunOnCluster("DROP SCHEMA IF EXISTS " + archive_schema_ + " CASCADE");
    BothEngines::TearDown();
  }

  TablePlace Working() const { return {"DB", db_location_, std::nullopt}; }
  // On PostgreSQL the directory is no path, only the connection text with the number added; it
  // still appears in the error messages that the missing table test expects.
  TablePlace Folder(int folder) const { return {"DB", db_location_ + "/" + std::to_string(folder), folder}; }

  // The K column of T in `alias`'s tables, in order of K.
  std::vector<int> Keys(const std::string& alias) {
    Query q(session_, "Q");
    q.set_database_name(alias);
    q.SetSqlText("SELECT K FROM T ORDER BY K");
    q.Open();
    std::vector<int> keys;
    for (; !q.eof(); q.Next()) keys.push_back(q.value(0).integer());
    return keys;
  }

  Session session_;
  std::string folder_dir_;
  std::string archive_schema_;  // PostgreSQL
};

INSTANTIATE_TEST_SUITE_P(Stores, TableArchiveCases, ::testing::Values(Engine::kSqlite, Engine::kPostgres),
                         EngineName);

TEST_P(TableArchiveCases, ArchiveAndRestoreReplaceTheWholeTable) {
  // Deleting 1 and adding 4 tells a full replacement from a merge: a merge would leave 1 in the
  // archive.
  session_.Execute("DB", "DELETE FROM T WHERE K = 1");
  session_.Execute("DB", "INSERT INTO T (K, V) VALUES (4, 'new')");
  {
    TableArchive archive({"DB"});
    archive.OpenTable(Folder(1), "T.db");
    archive.ReplaceTable(Working(), Folder(1), "T.db");
  }
  EXPECT_EQ(Keys("ARC"), (std::vector<int>{2, 3, 4}));
  session_.Execute("DB", "DELETE FROM T");
  {
    TableArchive archive({"DB", "DBU"});
    archive.ReplaceTable(Folder(1), Working(), "t.DB");  // the file name's letter case is ignored
  }
  EXPECT_EQ(Keys("DB"), (std::vector<int>{2, 3, 4}));
}

TEST_P(TableArchiveCases, AFailedCopyLeavesTheDestinationAsItWas) {
  if (postgres()) {
    // The destination keeps its definition: a column the source lacks ends the copy.
    session_.Execute("ARC", "ALTER TABLE T ADD COLUMN EXTRA INTEGER");
  } else {
    // The copy's index meets one of that name in the destination's database.
    session_.Execute("DB", "CREATE INDEX clash_ix ON T (V)");
    session_.Execute("ARC", "CREATE TABLE X (A INTEGER)");
    session_.Execute("ARC", "CREATE INDEX clash_ix ON X (A)");
  }
  session_.Execute("DB", "INSERT INTO T (K, V) VALUES (9, 'new')");
  TableArchive archive({"DB"});
  // Starts as a step other than the expected one, so kCopy below can only come from the exception.
  RefusedStep step = RefusedStep::kDelete;
  const std::string message = ErrorOf<TableRefusedError>([&] {
    // Catches the error only to note its step, then rethrows it so that ErrorOf can still return
    // the message.
    try {
      archive.ReplaceTable(Working(), Folder(1), "T.db");
    } catch (const TableRefusedError& e) {
      step = e.step();
      throw;
    }
  });
  EXPECT_EQ(message, postgres() ? "column \"extra\" does not exist" : "index clash_ix already exists");
  EXPECT_EQ(step, RefusedStep::kCopy);
  EXPECT_EQ(Keys("ARC"), (std::vector<int>{1, 2, 3}));
}

TEST_P(TableArchiveCases, AMissingTableOrFolderFailsTheOpenWithTheEnginesText) {
  const std::string schema = ArchiveSchemaName(schema_, 2);
  struct Case {
    TablePlace place;
    const char* file;
    std::string engine_text;
  };
  const Case cases[] = {
      {Folder(2), "T.db", postgres() ? "relation \"" + schema + ".t\" does not exist" : "Table does not exist."},
      {Working(), "NOPE.db", postgres() ? "relation \"" + schema_ + ".nope\" does not exist" : "Table does not exist."},
  };
  // One archive serves both cases and all four calls, so a failed open must leave it usable.
  TableArchive archive({"DB"});
  for (const Case& c : cases) {
    const std::string expected = c.engine_text + "\r\nTable: " + c.place.directory + "\\" + c.file;
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_EQ((ErrorOf<DatabaseError, TableRefusedError>([&] { archive.OpenTable(c.place, c.file); })), expected);
    // A replacement from it fails at the same open and leaves the destination.
    EXPECT_EQ((ErrorOf<DatabaseError, TableRefusedError>([&] { archive.ReplaceTable(c.place, Folder(1), c.file); })),
              expected);
  }
  EXPECT_EQ(Keys("ARC"), (std::vector<int>{1, 2, 3}));
}

// ---- the archive lock: PostgreSQL only ----

using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;

PgConn Connect() {
  // Owned before the status is checked, as PQfinish is due for a failed connection too; the error
  // text is copied into the exception before that happens.
  PgConn conn(PQconnectdb(ClusterConninfo().c_str()), &PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
  return conn;
}

// The first value of `sql`'s first row on `conn`.
std::string ValueOf(PGconn* conn, const std::string& sql) {
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, sql.c_str()), &PQclear);
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) throw std::runtime_error(PQerrorMessage(conn));
  // Needs at least one row, which the count and function queries here always give. The text is
  // copied into the returned string before PQclear frees it.
  return PQgetvalue(result.get(), 0, 0);
}

// The archive locks of `schema` in pg_locks that are granted (or, with
// `granted` false, waited for).
std::string ArchiveLocks(PGconn* conn, const std::string& schema, bool granted) {
  // An advisory lock taken with two integer keys shows the first as classid, the second as objid
  // and 2 as objsubid. hashtext can be negative while objid is unsigned, hence the cast to oid.
  return ValueOf(conn, "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = " +
                           std::to_string(kArchiveLockClass) + " AND objid = hashtext('" + schema +
                           "')::oid AND objsubid = 2 AND granted = " + (granted ? "true" : "false"));
}

class ArchiveLockCases : public TableArchiveCases {};

INSTANTIATE_TEST_SUITE_P(PostgresOnly, ArchiveLockCases, ::testing::Values(Engine::kPostgres), EngineName);

TEST_P(ArchiveLockCases, AReplacementWaitsWhileAnotherServerHoldsTheLock) {
  PgConn other = Connect();
  // A session-level lock: it stays with this connection until unlocked below, and it must use the
  // same two keys as TableArchive for the two to collide.
  ValueOf(other.get(), "SELECT pg_advisory_lock(" + std::to_string(kArchiveLockClass) + ", hashtext('" + schema_ +
                           "'))::text");
  session_.Execute("DB", "INSERT INTO T (K, V) VALUES (4, 'new')");
  // Runs on another thread because it blocks until the lock is free, and this thread is the one
  // that frees it.
  auto replaced = std::async(std::launch::async, [&] {
    TableArchive archive({"DB"});
    archive.ReplaceTable(Working(), Folder(1), "T.db");
  });
  PgConn watcher = Connect();
  // Waits for the request to show up as not granted; without this the checks below could pass just
  // because the thread had not started.
  EXPECT_TRUE(test_support::WaitUntil([&] { return ArchiveLocks(watcher.get(), schema_, false) == "1"; },
                                      std::chrono::seconds(30)));
  EXPECT_NE(replaced.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(Keys("ARC"), (std::vector<int>{1, 2, 3}));
  ValueOf(other.get(), "SELECT pg_advisory_unlock(" + std::to_string(kArchiveLockClass) + ", hashtext('" + schema_ +
                           "'))::text");
  ASSERT_EQ(replaced.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // Rethrows here whatever the replacement threw on its thread.
  replaced.get();
  EXPECT_EQ(Keys("ARC"), (std::vector<int>{1, 2, 3, 4}));
}

TEST_P(ArchiveLockCases, EachSchemaIsLockedOnceAndFreedWithTheArchive) {
  // DB2 reaches DB's schema by another alias: the same lock, taken once.
  auto aliases = EngineConfig::Aliases();
  // The added application_name makes the connection text differ while the schema stays the same,
  // so comparing aliases or connection texts would not find the repeat.
  aliases.push_back({"DB2", db_location_ + " application_name=second"});
  EngineConfig::SetAliases(aliases);
  PgConn watcher = Connect();
  {
    // Built on another thread, so that if the archive came to wait on a lock it already holds
    // through another alias, the timed wait below would notice.
    auto made = std::async(std::launch::async, [] { return std::make_unique<TableArchive>(
                                                        std::vector<std::string>{"DB", "DBU", "DB2"}); });
    ASSERT_EQ(made.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    auto archive = made.get();
    EXPECT_EQ(ArchiveLocks(watcher.get(), schema_, true), "1");
    EXPECT_EQ(ArchiveLocks(watcher.get(), schema_ + "_u", true), "1");
  }
  // Polled, as the server may drop the lock a little after the client lets go.
  EXPECT_TRUE(test_support::WaitUntil([&] { return ArchiveLocks(watcher.get(), schema_, true) == "0"; }));
}

}  // namespace
}  // namespace dravel::testing
