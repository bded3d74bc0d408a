/*
 * Turns the text of engine.conf into a list of aliases and looks up where an alias points. The
 * first tests give Parse a text and a base directory and inspect the list it returns, touching no
 * shared state. The later ones go through the aliases in force, which SetAliases or Load puts in
 * place, Resolve reads and Reset clears. Those aliases outlast a test, so each test that sets them
 * ends with Reset.
 */
#include "engine/engine_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine_fixture.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/fs_path.h"

namespace dravel {
namespace {

using testing::TempDir;

TEST(EngineConfigTest, ParsesAliasLinesSkippingCommentsAndBlanks) {
  // The text mixes line endings on purpose: the lone carriage return must end the comment, or X
  // would be swallowed by it and only two aliases would be found.
  auto aliases = EngineConfig::Parse(
      "# the two databases\r\n\r\n  DB = /data/DB/ \r\nDBU=/data/DBU\n   # indented comment\rX=/x=y\r\n", "");
  ASSERT_EQ(aliases.size(), 3u);
  EXPECT_EQ(aliases[0].name, "DB");
  EXPECT_EQ(aliases[0].directory, "/data/DB/");
  EXPECT_EQ(aliases[1].name, "DBU");
  EXPECT_EQ(aliases[1].directory, "/data/DBU");
  EXPECT_EQ(aliases[2].directory, "/x=y");  // only the first "=" separates
}

TEST(EngineConfigTest, RelativeDirectoriesAreTakenFromTheFilesDirectory) {
  // The C++ literal holds one backslash, tables\DB, which comes out as a forward slash. An
  // absolute directory ignores the base.
  auto aliases = EngineConfig::Parse("DB=tables\\DB\nDBU=/abs/DBU\n", "/srv/dravel");
  EXPECT_EQ(aliases[0].directory, "/srv/dravel/tables/DB");
  EXPECT_EQ(aliases[1].directory, "/abs/DBU");
}

// A PostgreSQL database is named by a URI or a libpq connection string, taken
// as written; anything else is a directory, a "=" in its name or not.
TEST(EngineConfigTest, PostgresLocationsStayAsWrittenAndDirectoriesBecomeAbsolute) {
  auto aliases = EngineConfig::Parse(
      "DB=postgresql://dravel@dbhost/records\nDBU=host=dbhost dbname=records_u user=dravel\n"
      "A=postgres://h:5433/x?sslmode=require\nB=old=new\nC=data\n",
      "/srv/dravel");
  ASSERT_EQ(aliases.size(), 5u);
  EXPECT_EQ(aliases[0].directory, "postgresql://dravel@dbhost/records");
  EXPECT_EQ(aliases[1].directory, "host=dbhost dbname=records_u user=dravel");
  EXPECT_EQ(aliases[2].directory, "postgres://h:5433/x?sslmode=require");
  // The value old=new has the keyword=value shape of a connection string, yet it is taken as a
  // directory and joined to the base.
  EXPECT_EQ(aliases[3].directory, "/srv/dravel/old=new");
  EXPECT_EQ(aliases[4].directory, "/srv/dravel/data");
}

TEST(EngineConfigTest, ALaterLineForTheSameAliasWins) {
  // Alias names are compared without regard to case, so db replaces DB and the list keeps one
  // entry.
  auto aliases = EngineConfig::Parse("DB=/a\ndb=/b\n", "");
  ASSERT_EQ(aliases.size(), 1u);
  EXPECT_EQ(aliases[0].directory, "/b");
}

TEST(EngineConfigTest, MalformedLinesAreErrorsNamingTheLine) {
  for (const char* text : {"DB\n", "=/dir\n", "DB=\n"}) {
    std::string all = std::string("# c\n") + text;
    try {
      EngineConfig::Parse(all, "");
      FAIL() << "accepted " << text;
    } catch (const DatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), "engine.conf, line 2: expected ALIAS=directory");
    }
  }
}

TEST(EngineConfigTest, ResolveIgnoresLetterCaseAndRefusesUnknownAliases) {
  EngineConfig::SetAliases({{"DB", "/d/DB"}, {"DBU", "/d/DBU"}});
  EXPECT_EQ(EngineConfig::Resolve("db"), "/d/DB");
  EXPECT_EQ(EngineConfig::Resolve("Dbu"), "/d/DBU");
  try {
    EngineConfig::Resolve("DBX");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Unknown database: DBX");
  }
  EngineConfig::Reset();
}

TEST(EngineConfigTest, LoadsTheFileOnceAndKeepsTheAliasesInForceOnAFailedLoad) {
  TempDir dir;
  auto path = dir.path() / "engine.conf";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // Load reads it.
  std::ofstream(path) << "DB=" << W1251("База") << "\r\n";
  EngineConfig::Load(path.string());
  // Windows-1251 in the file, relative to the file's directory.
  EXPECT_EQ(EngineConfig::Resolve("DB"), FromFsPath(dir.path() / "База"));
  // The failed load must throw without dropping the aliases loaded before it, which the next line
  // checks.
  EXPECT_THROW(EngineConfig::Load((dir.path() / "missing.conf").string()), FileError);
  EXPECT_NO_THROW(EngineConfig::Resolve("DB"));
  EngineConfig::Reset();
}

TEST(EngineConfigTest, FirstUseReadsEngineConfFromTheCurrentDirectory) {
  TempDir dir;
  std::ofstream(dir.path() / "engine.conf") << "DBU=u\n";
  // The current directory belongs to the whole process, so it is kept here and put back before the
  // last checks.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Forgets aliases left by earlier tests; otherwise Resolve would not read the file.
  EngineConfig::Reset();
  std::string resolved;
  EXPECT_NO_THROW(resolved = EngineConfig::Resolve("DBU"));
  // Read once: a changed file is not seen again.
  std::ofstream(dir.path() / "engine.conf") << "DBU=v\n";
  EXPECT_EQ(EngineConfig::Resolve("DBU"), resolved);
  std::filesystem::current_path(previous);
  // The temporary directory's path may contain a symbolic link, so it is made canonical before the
  // comparison.
  EXPECT_EQ(resolved, (std::filesystem::canonical(dir.path()) / "u").string());
  EngineConfig::Reset();
}

}  // namespace
}  // namespace dravel
