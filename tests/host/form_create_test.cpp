// FormCreate: the working directory, dir.txt and the state of the window
// after start.
#include <QApplication>
#include <QPalette>

#include "commands/directory_settings.h"
#include "commands/registry_log.h"
#include "host/dir_txt.h"
#include "host_test_support.h"
#include "platform/fs_path.h"

namespace dravel::testing_host {
namespace {

// Covers what a window does while it is being made: it records the current directory, reads two
// lines from dir.txt into the shared directory settings and sets its counter label to zero. Each
// test prepares the directory and, where errors matter, a BoxTexts before MakeForm, then reads the
// settings back. They outlive a window, so tests that depend on old values set them first. A
// failure at any of the tried points gives one box and still leaves a usable window.
struct DirTxtCase {
  const char* name;
  std::string bytes;  // Windows-1251
  std::string db_dir;
  std::string dbu_dir;
  friend void PrintTo(const DirTxtCase& c, std::ostream* os) { *os << c.name; }
};

// 3 + 600 + 7 = 610 characters, long enough to show up a line cut at a customary path length.
const std::string kLong = "D:\\" + std::string(600, 'x') + "\\tables";

class DirTxtTest : public WorkDirTest, public ::testing::WithParamInterface<DirTxtCase> {};

// Lines are kept byte for byte: blanks, tabs and a trailing backslash stay. An empty first line
// still counts as the first, so "\r\nC:\\DBU" sets only dbu_dir. Missing lines give empty texts
// and a third line is ignored.
TEST_P(DirTxtTest, SettingsTakeTheFirstTwoLinesWhole) {
  WriteBytes("dir.txt", GetParam().bytes);
  BoxTexts boxes;
  MakeForm();
  EXPECT_TRUE(boxes.Texts().empty());
  const DirectorySettings s = GetDirectorySettings();
  EXPECT_EQ(s.db_dir, GetParam().db_dir);
  EXPECT_EQ(s.dbu_dir, GetParam().dbu_dir);
  EXPECT_EQ(s.work_dir, FromFsPath(fs::current_path()));
  EXPECT_EQ(MemoText(), "");  // the file's text is never shown
  EXPECT_EQ(Label1Text(), "0");
}

INSTANTIATE_TEST_SUITE_P(
    DirTxtLines, DirTxtTest,
    ::testing::Values(
        DirTxtCase{"CrLf", "C:\\DATA\\DB\r\nC:\\DATA\\DBU\r\n", "C:\\DATA\\DB", "C:\\DATA\\DBU"},
        DirTxtCase{"Lf", "C:\\DATA\\DB\nC:\\DATA\\DBU\n", "C:\\DATA\\DB", "C:\\DATA\\DBU"},
        DirTxtCase{"Cr", "C:\\DATA\\DB\rC:\\DATA\\DBU\r", "C:\\DATA\\DB", "C:\\DATA\\DBU"},
        DirTxtCase{"NoFinalBreak", "/srv/db\r\n/srv/dbu", "/srv/db", "/srv/dbu"},
        DirTxtCase{"ThreeLines", "a\r\nb\r\nc\r\n", "a", "b"},
        DirTxtCase{"OneLine", "C:\\DATA\\DB\r\n", "C:\\DATA\\DB", ""},
        DirTxtCase{"EmptyFile", "", "", ""},
        DirTxtCase{"EmptyFirstLine", "\r\nC:\\DBU", "", "C:\\DBU"},
        DirTxtCase{"TrailingBackslash", "C:\\DATA\\DB\\\r\nC:\\DATA\\DBU\\\r\n", "C:\\DATA\\DB\\", "C:\\DATA\\DBU\\"},
        DirTxtCase{"BlanksAtEnds", "  C:\\DB \t\r\n\tC:\\DBU  \r\n", "  C:\\DB \t", "\tC:\\DBU  "},
        DirTxtCase{"Cyrillic", W1251("C:\\Данные\\БД\r\nC:\\Данные\\БДУ"), W1251("C:\\Данные\\БД"),
                   W1251("C:\\Данные\\БДУ")},
        DirTxtCase{"LongLine", kLong + "\r\nshort\r\n", kLong, "short"}),
    [](const ::testing::TestParamInfo<DirTxtCase>& info) { return std::string(info.param.name); });

class FormCreateTest : public WorkDirTest {};

TEST_F(FormCreateTest, MissingDirTxtShowsErrorAndStartGoesOn) {
  BoxTexts boxes;
  MakeForm();
  const std::string work_dir = FromFsPath(fs::current_path());
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{U("Cannot open file " + work_dir + "\\dir.txt.")});
  const DirectorySettings s = GetDirectorySettings();
  EXPECT_EQ(s.work_dir, work_dir);
  EXPECT_EQ(s.db_dir, "");
  EXPECT_EQ(s.dbu_dir, "");
  EXPECT_EQ(Label1Text(), "0");
  EXPECT_EQ(MemoText(), "");
  EXPECT_EQ(form().Color(), QApplication::palette().color(QPalette::Button));
}

TEST_F(FormCreateTest, UnreadableDirTxtIsReportedLikeAMissingOne) {
  // Linux lets a directory be opened for reading and fails only at the read, so a successful open
  // alone does not prove that there is a file.
  fs::create_directory(dir() / "dir.txt");
  BoxTexts boxes;
  MakeForm();
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{U("Cannot open file " + FromFsPath(fs::current_path()) + "\\dir.txt.")});
  EXPECT_EQ(GetDirectorySettings().db_dir, "");
}

TEST_F(FormCreateTest, OtherErrorIsShownAndStartGoesOnWithWhatWasSet) {
  // Clears what earlier tests left, so that the empty work_dir at the end shows that this start
  // did not set one.
  SetDirectorySettings({});
  fs::create_directory(dir() / "gone");
  fs::current_path(dir() / "gone");
  fs::remove(dir() / "gone");  // the current directory can no longer be told
  BoxTexts boxes;
  MakeForm();
  const std::vector<std::string> texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 1u);
  // Only a part is matched, as the rest of the wording comes from the filesystem library.
  EXPECT_NE(texts[0].find("current path"), std::string::npos) << texts[0];
  EXPECT_EQ(Label1Text(), "0");
  EXPECT_EQ(GetDirectorySettings().work_dir, "");
}

// The file has one line, so dbu_dir must become empty and not keep "old dbu" from before.
TEST_F(FormCreateTest, SettingsOfAnEarlierStartAreReplaced) {
  SetDirectorySettings({"/elsewhere", "old db", "old dbu"});
  WriteBytes("dir.txt", "only db\r\n");
  MakeForm();
  const DirectorySettings s = GetDirectorySettings();
  EXPECT_EQ(s.db_dir, "only db");
  EXPECT_EQ(s.dbu_dir, "");
}

TEST_F(FormCreateTest, LaterChangeOfCurrentDirectoryDoesNotMoveTheFiles) {
  WriteBytes("dir.txt", "");
  MakeForm();
  // Read before the directory changes below, since the paths must keep to the place where the
  // window started.
  const std::string work_dir = FromFsPath(fs::current_path());
  fs::create_directory(dir() / "sub");
  fs::current_path(dir() / "sub");
  EXPECT_EQ(RegistryPath(), work_dir + "\\Registr.txt");
  EXPECT_EQ(LogPath(), work_dir + "\\List.txt");
  WriteBytes("Registr.txt", "found");
  Click("N2");
  EXPECT_EQ(MemoText(), "found");
}

TEST(DirTxtPathTest, JoinsTheTextsAsTheyStand) {
  EXPECT_EQ(DirTxtPath("/srv/work"), "/srv/work\\dir.txt");
  EXPECT_EQ(DirTxtPath("C:\\"), "C:\\\\dir.txt");
}

}  // namespace
}  // namespace dravel::testing_host
