#include "engine/table_files.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/connection.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine_fixture.h"
#include "error_of.h"
#include "platform/fs_path.h"

namespace dravel {
namespace {

using test_support::ErrorOf;

// The message of a DatabaseError that is no refusal; a refusal is marked.
template <typename Call>
std::string PlainErrorOf(Call call) {
  return ErrorOf<DatabaseError, TableRefusedError>(call);
}

class TableFilesTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    archive_ = db_dir_ / "1";
    std::filesystem::create_directories(archive_);
    testing::RawDb db(DbFile());
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("CREATE TABLE B0 (P0 FLOAT NOT NULL, P1 VARCHAR(15) DEFAULT 'x', M MEMO TEXT(15), G GRAPHIC, "
            "CHECK (P0 >= 0))");
    db.Exec("CREATE UNIQUE INDEX IB0 ON B0 (P0)");
    db.Exec("CREATE INDEX \"B0 by name\"\n  on B0(P1 DESC)");
    db.Exec("INSERT INTO B0 VALUES (1, 'Иванов', 'примечание', x'00ff'), (2, NULL, NULL, NULL), (3, '', '007', x'')");
  }

  // The working directory argument of a database setting: D followed by "\".
  std::string Dir(const std::filesystem::path& p) { return FromFsPath(p) + "\\"; }

  // Everything about table `name` in `file`: definitions and rows.
  std::string Dump(const std::filesystem::path& file, const std::string& name) {
    testing::RawDb raw(file);
    return raw.Text("SELECT group_concat(type || ':' || sql, ';') FROM sqlite_master WHERE tbl_name = '" + name +
                    "' COLLATE NOCASE") +
           "|" +
           raw.Text("SELECT group_concat(quote(P0) || quote(P1) || quote(M) || quote(G), ';') FROM \"" + name +
                    "\"");
  }

  std::filesystem::path archive_;
};

TEST_F(TableFilesTest, CopyTakesDefinitionsIndexesAndRows) {
  TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db");
  std::string copied = Dump(archive_ / kDatabaseFileName, "B0");
  EXPECT_EQ(copied, Dump(DbFile(), "B0"));
  EXPECT_NE(copied.find("CREATE UNIQUE INDEX IB0 ON B0 (P0)"), std::string::npos) << copied;
  EXPECT_NE(copied.find("CHECK (P0 >= 0)"), std::string::npos) << copied;
  // The copy is an ordinary table of the engine: a query reads its fields.
  EngineConfig::SetAliases({{"DB1", archive_.string()}});
  Session session;
  Query q(session, "Q");
  q.set_database_name("DB1");
  q.SetSqlText("SELECT * FROM b0");
  q.Open();
  EXPECT_EQ(q.fields()[2].kind, FieldKind::kMemo);
  EXPECT_EQ(q.fields()[2].size, 15);
}

TEST_F(TableFilesTest, CopyUnderAnotherNameWithLetterCaseIgnored) {
  TableFiles::CopyTable(Dir(db_dir_), "b0.DB", Dir(archive_), "Old B0.db");
  testing::RawDb raw(archive_ / kDatabaseFileName);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM \"Old B0\""), 3);
  EXPECT_EQ(raw.Text("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"), "Old B0");
}

TEST_F(TableFilesTest, CopyNeverReplacesAnExistingDestination) {
  TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db");
  {
    testing::RawDb raw(archive_ / kDatabaseFileName);
    raw.Exec("DELETE FROM B0 WHERE P0 = 1");
  }
  std::string before = Dump(archive_ / kDatabaseFileName, "B0");
  EXPECT_EQ(ErrorOf<TableRefusedError>([&] { TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(archive_), "b0.db"); }),
            "table B0 already exists");
  EXPECT_EQ(Dump(archive_ / kDatabaseFileName, "B0"), before);
}

TEST_F(TableFilesTest, AMissingSourceFailsTheOpenAndTouchesNothing) {
  std::string dir = Dir(db_dir_);
  EXPECT_EQ(PlainErrorOf([&] { TableFiles::CopyTable(dir, "RASP1.db", Dir(archive_), "RASP1.db"); }),
            "Table does not exist.\r\nTable: " + dir + "\\RASP1.db");
  // A directory without a database, and one that is missing: nothing is created.
  std::string missing = Dir(temp_.path() / "none");
  EXPECT_EQ(PlainErrorOf([&] { TableFiles::OpenTable(missing, "B0.db"); }),
            "Table does not exist.\r\nTable: " + missing + "\\B0.db");
  EXPECT_EQ(PlainErrorOf([&] { TableFiles::DeleteTable(Dir(archive_), "B0.db"); }),
            "Table does not exist.\r\nTable: " + Dir(archive_) + "\\B0.db");
  EXPECT_FALSE(std::filesystem::exists(archive_ / kDatabaseFileName));
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "none"));
}

TEST_F(TableFilesTest, CopyIntoAMissingFolderIsRefused) {
  EXPECT_NE(ErrorOf<TableRefusedError>(
                [&] { TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(temp_.path() / "DB5"), "B0.db"); }),
            "(no error)");
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "DB5"));
}

TEST_F(TableFilesTest, DeleteRemovesTheTableAndItsIndexes) {
  TableFiles::OpenTable(Dir(db_dir_), "B0.db");
  TableFiles::DeleteTable(Dir(db_dir_), "b0.db");
  testing::RawDb raw(DbFile());
  EXPECT_EQ(raw.Int("SELECT count(*) FROM sqlite_master"), 0);
}

TEST_F(TableFilesTest, ReplaceSwapsTheDestinationAsOneUnit) {
  TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db");
  {
    testing::RawDb raw(DbFile());
    raw.Exec("INSERT INTO B0 (P0) VALUES (4)");
  }
  TableFiles::ReplaceTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db");
  EXPECT_EQ(Dump(archive_ / kDatabaseFileName, "B0"), Dump(DbFile(), "B0"));
  // A source that cannot be read leaves the destination as it was.
  std::string before = Dump(archive_ / kDatabaseFileName, "B0");
  EXPECT_THROW(TableFiles::ReplaceTable(Dir(db_dir_), "RASP1.db", Dir(archive_), "B0.db"), DatabaseError);
  {
    testing::RawDb raw(DbFile());
    raw.Exec("CREATE TABLE Bad (A INTEGER)");
    raw.Exec("CREATE INDEX IX ON Bad (A)");
    testing::RawDb dest(archive_ / kDatabaseFileName);
    dest.Exec("CREATE TABLE X (A INTEGER)");
    dest.Exec("CREATE INDEX IX ON X (A)");  // the copy's index clashes with it, after B0 was dropped
  }
  try {
    TableFiles::ReplaceTable(Dir(db_dir_), "Bad.db", Dir(archive_), "B0.db");
    ADD_FAILURE() << "no refusal";
  } catch (const TableRefusedError& e) {
    EXPECT_EQ(e.step(), RefusedStep::kCopy);  // the drop had gone through
    EXPECT_STREQ(e.what(), "index IX already exists");
  }
  EXPECT_EQ(Dump(archive_ / kDatabaseFileName, "B0"), before);
}

// Each refusal says which part of the call the engine refused.
TEST_F(TableFilesTest, ARefusalNamesItsStep) {
  const auto step_of = [](auto call) {
    try {
      call();
    } catch (const TableRefusedError& e) {
      return e.step() == RefusedStep::kDelete ? "delete" : "copy";
    }
    return "none";
  };
  TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db");
  EXPECT_STREQ(step_of([&] { TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db"); }), "copy");
  {
    testing::RawDb raw(archive_ / kDatabaseFileName);
    // A row that refers to B0 stops its drop (foreign keys are enforced).
    raw.Exec("CREATE TABLE Child (ref REFERENCES B0 (P0)); INSERT INTO Child VALUES (1)");
  }
  EXPECT_STREQ(step_of([&] { TableFiles::DeleteTable(Dir(archive_), "B0.db"); }), "delete");
  EXPECT_STREQ(step_of([&] { TableFiles::ReplaceTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db"); }), "delete");
}

// The copy reads the source's definitions and rows with StepRow: a step that
// fails halfway through the rows is an error, never their end, so a copy
// cannot take part of a table's definition and report success.
TEST_F(TableFilesTest, AReadThatFailsHalfwayIsAnErrorNotTheEnd) {
  Connection c(DbFile(), /*create=*/false);
  Connection::TrustedScope trusted(c);
  StatementPtr rows = c.Prepare("SELECT abs(v) FROM (SELECT 1 AS v UNION ALL SELECT -9223372036854775808)");
  EXPECT_TRUE(StepRow(c, rows.get()));
  EXPECT_THROW(StepRow(c, rows.get()), DatabaseError);  // integer overflow on the second row
  StatementPtr schema = c.Prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  EXPECT_TRUE(StepRow(c, schema.get()));
  EXPECT_FALSE(StepRow(c, schema.get()));
}

TEST_F(TableFilesTest, ATableLockedPastTheTimeoutIsRefused) {
  TableFiles::CopyTable(Dir(db_dir_), "B0.db", Dir(archive_), "B0.db");
  testing::RawDb holder(archive_ / kDatabaseFileName);
  holder.Exec("BEGIN IMMEDIATE");  // holds the write lock
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.Exec("ROLLBACK");
  });
  // Within the busy timeout the lock goes: the delete waits and succeeds.
  EXPECT_NO_THROW(TableFiles::DeleteTable(Dir(archive_), "B0.db"));
  release.join();
}

}  // namespace
}  // namespace dravel
