// Table copy, delete and the archive's replacement, called in-process: the
// wire carries no error text, so their messages are checked here.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "archive_tables.h"
#include "commands/table_messages.h"
#include "engine/storage.h"
#include "error_of.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/fs_path.h"
#include "temp_dir.h"

namespace dravel::test_support {
namespace {

namespace fs = std::filesystem;

// Starts each test with B0 of one row in DB and of two rows in DB/1. The two states differ, so a
// copy that should not have happened shows in TableState.
class TableMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const fs::path& d : {Db(), Archive()}) {
      fs::create_directories(d);
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((d / kDatabaseFileName).c_str(), &db), SQLITE_OK);
      // WAL mode is stored in the file itself, so connections opened later on these databases use
      // it too.
      ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE B0 (P0 FLOAT, P1 VARCHAR(15));"
                                 "INSERT INTO B0 VALUES (1, 'a');",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(db);
    }
    // Runs after the loop because ExecOn refuses a directory that has no database yet.
    ExecOn(Archive(), "INSERT INTO B0 VALUES (2, 'archived')");
  }

  fs::path Db() const { return temp_.path() / "DB"; }
  fs::path Archive() const { return temp_.path() / "DB" / "1"; }
  // A directory argument as the archive command passes it: ending in "\".
  static std::string Arg(const fs::path& p) { return FromFsPath(p) + "\\"; }
  // The archive's replacement of B0 from `src` into `dst`, SQLite's way
  // (no alias of engine.conf: the directories hold the tables).
  static void ReplaceOnSqlite(const std::string& src, const std::string& dst) {
    TableArchive archive({});
    ReplaceTableFiles(archive, {"DB", src, std::nullopt}, {"DB", dst, 1}, "B0.db");
  }

  TempDir temp_{"dravel-table-messages"};
};

// Arg already ends in "\" and the message adds another, so the expected paths read "DB\\B0.db"
// with both backslashes. The engine's quoted text names the table without its extension.
TEST_F(TableMessagesTest, CopyOntoAnExistingTableNamesBothPathsAndQuotesTheEngine) {
  const std::string before = TableState(Archive(), "B0");
  const std::string src = Arg(Db()), dst = Arg(Archive());
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { CopyTableFiles(src, "B0.db", dst, "B0.db"); }),
            W1251("При копировании ") + src + "\\B0.db" + W1251(" в ") + dst + "\\B0.db ," +
                W1251("BDE сгенерировал ошибку 'table B0 already exists'"));
  EXPECT_EQ(TableState(Archive(), "B0"), before);
}

// A folder with a database but no such table and a folder that does not exist give the same text.
// The last check holds that the failed delete did not create DB7.
TEST_F(TableMessagesTest, DeleteOfAMissingTableFailsAtTheOpenWithTheEnginesText) {
  const std::string dir = Arg(Db());
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { DeleteTableFiles(dir, "RASP1.db"); }),
            "Table does not exist.\r\nTable: " + dir + "\\RASP1.db");
  const std::string missing = Arg(temp_.path() / "DB7");
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { DeleteTableFiles(missing, "B0.db"); }),
            "Table does not exist.\r\nTable: " + missing + "\\B0.db");
  EXPECT_FALSE(fs::exists(temp_.path() / "DB7"));
}

// The error names the source alone, in the form of a failed open, not the two-path message of a
// refused copy. "missing" afterwards means no empty U90 was left in the destination.
TEST_F(TableMessagesTest, CopyFromAMissingSourceFailsAtItsOpenAndLeavesTheDestination) {
  const std::string src = Arg(Db()), dst = Arg(Archive());
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { CopyTableFiles(src, "U90.db", dst, "U90.db"); }),
            "Table does not exist.\r\nTable: " + src + "\\U90.db");
  EXPECT_EQ(TableState(Archive(), "U90"), "missing");
}

TEST_F(TableMessagesTest, DeleteThenCopyUnderAnotherNameTakeTheirOwnPaths) {
  const std::string src = Arg(Db()), dst = Arg(Archive());
  // The name differs from the stored B0 in case, in both stem and extension, and must still find
  // the table.
  DeleteTableFiles(dst, "b0.DB");
  EXPECT_EQ(TableState(Archive(), "B0"), "missing");
  CopyTableFiles(src, "B0.db", dst, "Old B0.db");
  // Equal states mean the same types and bytes in the same row order, whatever the table is
  // called.
  EXPECT_EQ(TableState(Archive(), "Old B0"), TableState(Db(), "B0"));
}

TEST_F(TableMessagesTest, APathOverTwoHundredFiftyFiveCharactersTouchesNothing) {
  // The 300 characters alone exceed the limit, however short the temporary directory's path is.
  const std::string dst = Arg(Archive()) + std::string(300, 'x') + "\\";
  const std::string before = TableState(Db(), "B0");
  // Only the presence of an error is checked here, not its wording.
  EXPECT_NE(ErrorOf<DatabaseError>([&] { CopyTableFiles(Arg(Db()), "B0.db", dst, "B0.db"); }), "(no error)");
  EXPECT_NE(ErrorOf<DatabaseError>([&] { DeleteTableFiles(dst, "B0.db"); }), "(no error)");
  EXPECT_EQ(TableState(Db(), "B0"), before);
}

// The archive's delete-and-copy unit: a destination that cannot be removed
// within the engine's busy timeout ends it with the delete's message, and
// nothing changes. (Waits out the engine's busy timeout once.)
TEST_F(TableMessagesTest, ReplaceWhoseDeleteIsRefusedRaisesTheDeleteMessage) {
  const std::string before = TableState(Archive(), "B0");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((Archive() / kDatabaseFileName).c_str(), &holder), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock without changing anything. The replacement cannot begin
  // writing, and the state after the rollback must equal the one before.
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string src = Arg(Db()), dst = Arg(Archive());
  // The message is kept in a variable so that the lock is released before any check runs.
  const std::string message = ErrorOf<DatabaseError>([&] { ReplaceOnSqlite(src, dst); });
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(message, W1251("Удаляя ") + dst + "\\B0.db, BDE " + W1251("сгенерировал ошибку 'database is locked'"));
  EXPECT_EQ(TableState(Archive(), "B0"), before);
}

TEST_F(TableMessagesTest, ReplaceWhoseCopyIsRefusedRaisesTheCopyMessageAndKeepsTheDestination) {
  ExecOn(Db(), "CREATE INDEX clash_ix ON B0 (P0)");
  // SQLite index names are unique within a database, so the copied B0 cannot bring its clash_ix
  // along. The index must sit on another table: on B0 it would vanish with the dropped destination
  // and the copy would succeed.
  ExecOn(Archive(), "CREATE TABLE X (A INTEGER); CREATE INDEX clash_ix ON X (A)");
  const std::string before = TableState(Archive(), "B0");
  const std::string src = Arg(Db()), dst = Arg(Archive());
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { ReplaceOnSqlite(src, dst); }),
            W1251("При копировании ") + src + "\\B0.db" + W1251(" в ") + dst + "\\B0.db ," +
                W1251("BDE сгенерировал ошибку 'index clash_ix already exists'"));
  // Both original rows must be back, so the delete has to be undone together with the failed copy.
  EXPECT_EQ(TableState(Archive(), "B0"), before);
}

}  // namespace
}  // namespace dravel::test_support
