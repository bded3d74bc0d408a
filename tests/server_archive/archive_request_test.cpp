// "+" and "-" requests on ProviderS0 over the real server: which folder, which
// direction, and what a request that fails leaves behind.
#include <gtest/gtest.h>

#include "archive_fixture.h"

namespace dravel::test_support {
namespace {

namespace fs = std::filesystem;

using States = std::vector<std::string>;

// The requests leave QueryS0's text alone: its default text still delivers S0.
void ExpectQueryS0Untouched(Client& client) {
  Fetched s0;
  ASSERT_NO_THROW(s0 = client.Fetch("ProviderS0"));
  EXPECT_GT(s0.recs_out, 0);
}

TEST_F(ArchiveTest, PlusTwelveArchivesAllEightIntoFolderOne) {
  ChangeTables(Working());
  const States working = TableStates(Working());
  const States archived = TableStates(Folder("1"));
  for (int i = 0; i < kArchivedCount; ++i) ASSERT_NE(working[i], archived[i]) << kArchivedTables[i].name;

  EXPECT_TRUE(Send("+12").is_empty());

  EXPECT_EQ(TableStates(Folder("1")), working);
  EXPECT_EQ(TableStates(Working()), working);
  EXPECT_FALSE(fs::exists(work_dir().DbDir() / "12"));
  EXPECT_FALSE(fs::exists(work_dir().DbuDir() / "12"));
  ExpectQueryS0Untouched(client());
}

TEST_F(ArchiveTest, MinusThirtyFiveRestoresFromFolderThree) {
  CopyFolderOne(Folder("3"));
  const States three = TableStates(Folder("3"));
  const States one = TableStates(Folder("1"));
  const States working = TableStates(Working());
  for (int i = 0; i < kArchivedCount; ++i) ASSERT_NE(working[i], three[i]) << kArchivedTables[i].name;

  EXPECT_TRUE(Send("-35").is_empty());

  EXPECT_EQ(TableStates(Working()), three);
  EXPECT_EQ(TableStates(Folder("3")), three);
  EXPECT_EQ(TableStates(Folder("1")), one);
  ExpectQueryS0Untouched(client());
}

TEST_F(ArchiveTest, PlusZeroAndMinusZeroBothRestoreFromFolderZero) {
  CopyFolderOne(Folder("0"));
  const States zero = TableStates(Folder("0"));
  const States one = TableStates(Folder("1"));
  for (const char* text : {"+0", "-0"}) {
    SCOPED_TRACE(text);
    ChangeTables(Working());
    ASSERT_NE(TableStates(Working()), zero);

    EXPECT_TRUE(Send(text).is_empty());

    EXPECT_EQ(TableStates(Working()), zero);
    EXPECT_EQ(TableStates(Folder("0")), zero);
    EXPECT_EQ(TableStates(Folder("1")), one);
  }
}

TEST_F(ArchiveTest, TextsWithoutADigitAfterTheSignFailAndChangeNothing) {
  ChangeTables(Working());
  const States working = TableStates(Working());
  const States one = TableStates(Folder("1"));
  for (const char* text : {"+", "+a", "+ 5", "++", "-", "-x1", "+\t1"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(FailsOnServer([&] { Send(text); }));
    EXPECT_EQ(TableStates(Working()), working);
    EXPECT_EQ(TableStates(Folder("1")), one);
  }
  ExpectQueryS0Untouched(client());
}

TEST_F(ArchiveTest, ArchiveIntoAFolderWithoutTheTablesFailsAtB0AndCreatesNothing) {
  const States working = TableStates(Working());
  // 5: no folder at all.
  EXPECT_TRUE(FailsOnServer([&] { Send("+5"); }));
  EXPECT_FALSE(fs::exists(Folder("5").db));
  EXPECT_FALSE(fs::exists(Folder("5").dbu));

  // 6: two empty folders stay empty.
  fs::create_directories(Folder("6").db);
  fs::create_directories(Folder("6").dbu);
  EXPECT_TRUE(FailsOnServer([&] { Send("+6"); }));
  EXPECT_TRUE(fs::is_empty(Folder("6").db));
  EXPECT_TRUE(fs::is_empty(Folder("6").dbu));

  // 7: the DBU folder holds its seven tables, the DB folder nothing: the
  // request stops at B0, the first, and the seven are not touched.
  CopyFolderOne(Folder("7"));
  fs::remove_all(Folder("7").db);
  fs::create_directories(Folder("7").db);
  const States seven = TableStates(Folder("7"));
  EXPECT_TRUE(FailsOnServer([&] { Send("+7"); }));
  EXPECT_EQ(TableStates(Folder("7")), seven);
  EXPECT_TRUE(fs::is_empty(Folder("7").db));

  EXPECT_EQ(TableStates(Working()), working);
}

TEST_F(ArchiveTest, RestoreStopsAtAMissingWorkingTable) {
  ChangeTables(Working());
  const States working = TableStates(Working());
  const States one = TableStates(Folder("1"));
  work_dir().Sql("DBU", "DROP TABLE U90");  // the fifth table

  EXPECT_TRUE(FailsOnServer([&] { Send("-1"); }));

  const States after = TableStates(Working());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], one[i]) << "restored: " << kArchivedTables[i].name;
  EXPECT_EQ(after[4], "missing");
  for (int i = 5; i < kArchivedCount; ++i) EXPECT_EQ(after[i], working[i]) << "untouched: " << kArchivedTables[i].name;
  EXPECT_EQ(TableStates(Folder("1")), one);
}

// dir.txt names each database folder with or without a trailing "\": with it
// the archive folder is a subfolder, without it a sibling with the digit
// appended to the folder's name.
TEST_F(ArchiveTest, TheArchiveFolderFollowsTheTrailingBackslashOfDirTxt) {
  struct Case {
    const char* suffix;
    TablePlace archive, other;
  };
  const fs::path top = work_dir().path();
  const Case cases[] = {
      {"\\", Folder("1"), {top / "DB1", top / "DBU1"}},
      {"", {top / "DB1", top / "DBU1"}, Folder("1")},
  };
  CopyFolderOne({top / "DB1", top / "DBU1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("suffix '") + c.suffix + "'");
    RestartWithDirTxt(work_dir().DbDir().string() + c.suffix, work_dir().DbuDir().string() + c.suffix);
    ChangeTables(Working());
    const States working = TableStates(Working());
    const States other = TableStates(c.other);

    EXPECT_TRUE(Send("+1").is_empty());

    EXPECT_EQ(TableStates(c.archive), working);
    EXPECT_EQ(TableStates(c.other), other);
    EXPECT_EQ(TableStates(Working()), working);
  }
}

TEST_F(ArchiveTest, AFailedCopyMidwayLeavesEveryTablePresent) {
  // The copy of RASP3, the fourth table, meets an index of the same name in
  // its destination's database and is refused there, after the destination
  // table was dropped inside the copy's transaction.
  struct Case {
    const char* text;
    bool archive;
  };
  for (const Case& c : {Case{"+1", true}, Case{"-1", false}}) {
    SCOPED_TRACE(c.text);
    const TablePlace from = c.archive ? Working() : Folder("1");
    const TablePlace to = c.archive ? Folder("1") : Working();
    ExecOn(from.dbu, "CREATE INDEX clash_ix ON RASP3 (DEN)");
    ExecOn(to.dbu, "CREATE INDEX clash_ix ON U90 (GOD)");
    ChangeTables(Working());
    const States source = TableStates(from);
    const States destination = TableStates(to);

    EXPECT_TRUE(FailsOnServer([&] { Send(c.text); }));

    const States after = TableStates(to);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i], source[i]) << "copied: " << kArchivedTables[i].name;
    for (int i = 3; i < kArchivedCount; ++i) {
      EXPECT_EQ(after[i], destination[i]) << "kept: " << kArchivedTables[i].name;
    }
    EXPECT_EQ(TableStates(from), source);
    EXPECT_EQ(IntegrityOf(to.db), "ok");
    EXPECT_EQ(IntegrityOf(to.dbu), "ok");
    ExecOn(from.dbu, "DROP INDEX clash_ix");
    ExecOn(to.dbu, "DROP INDEX clash_ix");
  }
}

}  // namespace
}  // namespace dravel::test_support
