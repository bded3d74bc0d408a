/*
 * Checks how an archive command becomes a list of table copies. ArchiveNumber reads the signed
 * digit, and ArchivePlan turns that number and the directory settings into eight steps, each with
 * a source and a destination. A positive number copies the working tables into a numbered folder;
 * zero or a negative one copies them back. The expected directories are plain texts, joined the
 * same way on every platform.
 */
#include "commands/archive_plan.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace dravel {
namespace {

TEST(ArchiveNumber, FirstTwoCharactersAsAWhole) {
  EXPECT_EQ(ArchiveNumber("+12"), 1);
  EXPECT_EQ(ArchiveNumber("-35"), -3);
  EXPECT_EQ(ArchiveNumber("+0"), 0);
  EXPECT_EQ(ArchiveNumber("-0"), 0);
  // Each entry pairs an input with the part the message quotes. That part ends after two
  // characters, so "+ 5" fails as '+ ' although a digit follows.
  const char* bad[][2] = {{"+", "'+'"}, {"+a", "'+a'"}, {"+ 5", "'+ '"}, {"++", "'++'"}};
  for (const auto& b : bad) {
    try {
      ArchiveNumber(b[0]);
      FAIL() << b[0];
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(b[1]) + " is not a valid integer value");
    }
  }
}

TEST(ArchivePlan, ArchiveReplacesEachTableInOrder) {
  const DirectorySettings dirs{"", "C:\\DATA\\DB", "C:\\DATA\\DBU\\"};
  const auto steps = ArchivePlan(5, dirs);
  ASSERT_EQ(steps.size(), 8u);
  const char* names[] = {"B0.db", "RASP1.db", "RASP2.db", "RASP3.db", "U90.db", "U91.db", "DSNGR.db", "aud.db"};
  // The order is part of the result: the checks below take step 0 for the DB table and the other
  // seven for DBU.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(steps[i].name, names[i]);
  // DB without a trailing "\": a sibling folder with the digit appended.
  EXPECT_EQ(steps[0].source.directory, "C:\\DATA\\DB\\");
  EXPECT_EQ(steps[0].dest.directory, "C:\\DATA\\DB5\\");
  // DBU with one: a subfolder.
  EXPECT_EQ(steps[1].dest.directory, "C:\\DATA\\DBU\\5\\");
  // The working directory gets a separator even where it already ends in one, hence the double one
  // here.
  EXPECT_EQ(steps[1].source.directory, "C:\\DATA\\DBU\\\\");
  // The alias and folder number that a PostgreSQL alias goes by.
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(steps[i].source.alias, i == 0 ? "DB" : "DBU");
    EXPECT_EQ(steps[i].dest.alias, steps[i].source.alias);
    EXPECT_EQ(steps[i].source.folder, std::nullopt);
    EXPECT_EQ(steps[i].dest.folder, 5);
  }
}

TEST(ArchivePlan, RestoreCopiesFromTheFolderIntoTheWorkingTables) {
  const DirectorySettings dirs{"", "/d/DB", "/d/DBU"};
  for (std::int32_t n : {-3, 0}) {
    const auto steps = ArchivePlan(n, dirs);
    // The sign is dropped for the folder name: -3 gives "3", and 0 gives "0", a folder to restore
    // from like the others.
    const std::string folder = std::to_string(-n);
    EXPECT_EQ(steps[0].source.directory, "/d/DB" + folder + "\\");
    EXPECT_EQ(steps[0].dest.directory, "/d/DB\\");
    EXPECT_EQ(steps[7].source.directory, "/d/DBU" + folder + "\\");
    EXPECT_EQ(steps[7].dest.directory, "/d/DBU\\");
    EXPECT_EQ(steps[7].source.folder, -n);
    EXPECT_EQ(steps[7].dest.folder, std::nullopt);
  }
}

TEST(ArchivePlan, EmptySettingsStillGiveTexts) {
  const auto steps = ArchivePlan(1, DirectorySettings{});
  // An empty setting is joined like any other: "" + "1" + "\".
  EXPECT_EQ(steps[0].dest.directory, "1\\");
  EXPECT_EQ(steps[0].source.directory, "\\");
}

}  // namespace
}  // namespace dravel
