/*
 * Checks how text is split into lines, compared with lines and joined again, and how such texts go
 * to files and back. Splitting accepts CR LF, LF and CR, while joining writes CR LF, so a round
 * trip keeps the lines but not the kind of break. The file tests run in a temporary directory and
 * also cover the errors for paths that cannot be opened or created.
 */
#include "platform/text_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "temp_dir.h"

namespace dravel {
namespace {

// An empty text has no lines, while a lone break makes one empty line. CR LF counts as one break,
// so "a\n\r b" has an empty line between its LF and CR.
TEST(SplitLines, LineEndsAndFinalBreak) {
  struct Case {
    std::string text;
    TextLines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},      // a final break opens no further line
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\r b", {"a", "", " b"}},    // LF then CR is two breaks
      {"C:\\DB\\ \r\n  x  ", {"C:\\DB\\ ", "  x  "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    // SameLines answers without being given the split lines, so it is held to the same table.
    EXPECT_TRUE(SameLines(c.text, c.lines)) << c.text;
  }
}

// SameLines tells apart what SplitLines would: a line more or less, a line
// that differs, a break that differs in count but not in kind.
TEST(SameLines, DiffersWhereTheSplitLinesDiffer) {
  struct Case {
    std::string text;
    TextLines lines;
  };
  // The near misses: {""} is one empty line and "" is none, and "a\r\n" has no second line after
  // its final break.
  const Case cases[] = {
      {"", {""}},
      {"a", {}},
      {"a\nb", {"a"}},
      {"a", {"a", "b"}},
      {"a\r\nb", {"a", "c"}},
      {"a\n\nb", {"a", "b"}},
      {"a\r\n", {"a", ""}},
      {"ab", {"a"}},
  };
  for (const auto& c : cases) EXPECT_FALSE(SameLines(c.text, c.lines)) << c.text;
}

TEST(JoinLines, CrLfForms) {
  EXPECT_EQ(JoinLinesCrLf({"a", "b"}), "a\r\nb\r\n");
  EXPECT_EQ(JoinLinesCrLf({}), "");
  EXPECT_EQ(JoinLinesNoFinalBreak({"a", "b"}), "a\r\nb");
  EXPECT_EQ(JoinLinesNoFinalBreak({}), "");
}

// The s suffix makes std::string literals that keep the NUL and what follows; a plain literal
// would already end there when converted.
TEST(CutAtNul, DropsEverythingAfterTheFirstNul) {
  using namespace std::string_literals;
  EXPECT_EQ(CutAtNul("SELECT 1\0DROP TABLE x"s), "SELECT 1");
  EXPECT_EQ(CutAtNul("\0x"s), "");
  EXPECT_EQ(CutAtNul("plain"), "plain");
}

class TextFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // Must stay above dir_, which is initialized from it: members are built in the order of their
  // declaration.
  test_support::TempDir temp_{"dravel-text"};
  const std::filesystem::path dir_ = temp_.path();
};

// The bytes C4 E0 are not valid UTF-8 and must come back unchanged, so no conversion may take
// place on the way. Every line gets a CR LF, the last one included.
TEST_F(TextFileTest, WriteThenReadIsExact) {
  WriteLinesFile(Path("List.txt"), {"one", "", "\xC4\xE0"});
  EXPECT_EQ(ReadTextFile(Path("List.txt")), "one\r\n\r\n\xC4\xE0\r\n");
  EXPECT_EQ(ReadLinesFile(Path("List.txt")), (TextLines{"one", "", "\xC4\xE0"}));
  WriteTextFile(Path("List.txt"), "");
  EXPECT_EQ(std::filesystem::file_size(Path("List.txt")), 0u);
}

// The backslash has to act as a separator; otherwise the file would not be found under the path
// with a slash.
TEST_F(TextFileTest, BackslashesMapToSlashesAtTheFileSystem) {
  WriteTextFile(dir_.string() + "\\sub.txt", "x");
  EXPECT_EQ(ReadTextFile(Path("sub.txt")), "x");
}

TEST_F(TextFileTest, MissingFileFailsWithItsPath) {
  try {
    ReadTextFile(Path("Registr.txt"));
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path("Registr.txt"));
  }
}

TEST_F(TextFileTest, UnwritableTargetKeepsItsContent) {
  // A directory in the file's place cannot be written, even by root.
  std::filesystem::create_directories(Path("List.txt"));
  // Nothing may be left behind by the failed write: the directory still stands and no
  // "List.txt.tmp~" remains beside it.
  EXPECT_THROW(WriteTextFile(Path("List.txt"), "new"), FileError);
  try {
    WriteTextFile(Path("nodir/List.txt"), "new");
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + Path("nodir/List.txt"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(Path("List.txt")));
  EXPECT_FALSE(std::filesystem::exists(Path("List.txt.tmp~")));
}

}  // namespace
}  // namespace dravel
