// The console's file commands on Registr.txt and List.txt, and the log text
// that a workstation check hands to the window.
#include <thread>

#include "commands/registry_log.h"
#include "platform/fs_path.h"
#include "host_test_support.h"

namespace dravel::testing_host {
namespace {

// Drives the menu commands by clicking them and compares the text area with the bytes on disk.
// Loading turns Windows-1251 bytes into lines of the area, and saving turns the area back into
// bytes, so most tests set up one side and read the other. Errors are collected by a BoxTexts that
// must exist before the click. Log texts raised on another thread take a different path: they
// reach the area only once the queued calls are processed.
class FileCommandsTest : public WorkDirTest {
 protected:
  // The base runs first because the window takes its working directory from the current one as it
  // is made.
  void SetUp() override {
    WorkDirTest::SetUp();
    MakeForm();
  }
  void SetMemo(const char* utf8) { Memo()->setPlainText(QString::fromUtf8(utf8)); }
  // The path text as messages show it: WorkDir, "\", the file name.
  std::string PathText(const char* name) { return FromFsPath(fs::current_path()) + "\\" + name; }
};

// CR LF, a lone CR and a lone LF each end one line, even mixed in one file. The final break opens
// no further line, so four breaks give four lines.
TEST_F(FileCommandsTest, LoadShowsEveryLineBreakKind) {
  WriteBytes("Registr.txt", W("Первая\r\nвторая\rтретья\nчетвёртая\r\n"));
  SetMemo("old content");
  Click("N2");
  EXPECT_EQ(MemoText(), QStringLiteral("Первая\nвторая\nтретья\nчетвёртая"));
}

TEST_F(FileCommandsTest, LoadOfLogShowsItsLines) {
  WriteBytes("List.txt", W("01.02.2024  10.0.0.1 Иванов\r\n\r\nlast"));
  Click("N4");
  EXPECT_EQ(MemoText(), QStringLiteral("01.02.2024  10.0.0.1 Иванов\n\nlast"));
}

TEST_F(FileCommandsTest, SaveWritesCrLfBetweenLinesInCp1251WithoutFinalBreak) {
  SetMemo("Первая строка\nвторая\n\nпоследняя");
  Click("N5");
  EXPECT_EQ(ReadBytes("Registr.txt"), W("Первая строка\r\nвторая\r\n\r\nпоследняя"));
}

// A break is written between lines, never after the last. "one\n" is two lines, the second empty,
// which gives "one\r\n".
TEST_F(FileCommandsTest, SaveKeepsAnEmptyLastLine) {
  SetMemo("one\n");
  Click("N5");
  EXPECT_EQ(ReadBytes("Registr.txt"), "one\r\n");
}

TEST_F(FileCommandsTest, SaveTurnsCharactersOutsideTheCodePageIntoQuestionMarks) {
  SetMemo("ключ 日本 €");
  Click("N5");
  EXPECT_EQ(ReadBytes("Registr.txt"), W("ключ ?? €"));
}

TEST_F(FileCommandsTest, SaveReplacesTheWholeFile) {
  WriteBytes("Registr.txt", "a much longer former content\r\nof two lines\r\n");
  SetMemo("short");
  Click("N5");
  EXPECT_EQ(ReadBytes("Registr.txt"), "short");
}

struct EmptyAndSave {
  const char* action;
  const char* file;
  friend void PrintTo(const EmptyAndSave& c, std::ostream* os) { *os << c.action; }
};
class EmptyAndSaveTest : public FileCommandsTest, public ::testing::WithParamInterface<EmptyAndSave> {};

TEST_P(EmptyAndSaveTest, EmptiesTheAreaAndCreatesAnEmptyFile) {
  // Checked first, so that the file found afterwards can only come from the command.
  ASSERT_FALSE(fs::exists(dir() / GetParam().file));
  SetMemo("something\nelse");
  BoxTexts boxes;
  Click(GetParam().action);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(MemoText(), "");
  ASSERT_TRUE(fs::is_regular_file(dir() / GetParam().file));
  EXPECT_EQ(fs::file_size(dir() / GetParam().file), 0u);
}

TEST_P(EmptyAndSaveTest, EmptiesAnExistingFile) {
  WriteBytes(GetParam().file, "line\r\n");
  Click(GetParam().action);
  EXPECT_EQ(ReadBytes(GetParam().file), "");
}

// The area is emptied whether or not the save succeeds, and the failure does not bring its text
// back.
TEST_P(EmptyAndSaveTest, FailedSaveStillEmptiesTheArea) {
  fs::create_directory(dir() / GetParam().file);  // cannot be created as a file, even by root
  SetMemo("kept?");
  BoxTexts boxes;
  Click(GetParam().action);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{U("Cannot create file " + PathText(GetParam().file) + ".")});
  EXPECT_EQ(MemoText(), "");
  EXPECT_TRUE(fs::is_directory(dir() / GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(MenuCommands, EmptyAndSaveTest,
                         ::testing::Values(EmptyAndSave{"N3", "Registr.txt"}, EmptyAndSave{"N6", "List.txt"}),
                         [](const ::testing::TestParamInfo<EmptyAndSave>& info) {
                           return std::string(info.param.action);
                         });

TEST_F(FileCommandsTest, LoadOfMissingFileShowsErrorAndKeepsTheArea) {
  SetMemo("unsaved edit");
  BoxTexts boxes;
  Click("N2");
  Click("N4");
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{U("Cannot open file " + PathText("Registr.txt") + "."),
                                                     U("Cannot open file " + PathText("List.txt") + ".")}));
  EXPECT_EQ(MemoText(), "unsaved edit");
}

TEST_F(FileCommandsTest, UnwritableRegistryKeepsItsContentAndShowsError) {
  fs::create_directory(dir() / "Registr.txt");
  // A file inside keeps the directory from being removed by a plain delete, and shows afterwards
  // that nothing was replaced.
  WriteBytes("Registr.txt/inside", "old");
  SetMemo("new text");
  BoxTexts boxes;
  Click("N5");
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{U("Cannot create file " + PathText("Registr.txt") + ".")});
  EXPECT_EQ(ReadBytes("Registr.txt/inside"), "old");
  EXPECT_EQ(MemoText(), "new text");
  // The window stays usable: the next command works.
  WriteBytes("List.txt", "log");
  Click("N4");
  EXPECT_EQ(MemoText(), "log");
}

// N5 saves whatever the area holds, not the file it was loaded from. After N4 that is the log, so
// the registry's former line is lost; the log's own final break stays in List.txt but is not
// copied.
TEST_F(FileCommandsTest, LogThenSaveWritesTheLogIntoTheRegistry) {
  WriteBytes("Registr.txt", W("10.0.0.1 Петров"));
  WriteBytes("List.txt", W("01.02.2024  10.0.0.1 Петров\r\n02.02.2024  10.0.0.2 нет\r\n"));
  Click("N4");
  Click("N5");
  EXPECT_EQ(ReadBytes("Registr.txt"), W("01.02.2024  10.0.0.1 Петров\r\n02.02.2024  10.0.0.2 нет"));
  EXPECT_EQ(ReadBytes("List.txt"), W("01.02.2024  10.0.0.1 Петров\r\n02.02.2024  10.0.0.2 нет\r\n"));
}

// Two commands succeed and one fails, so the lock has to be released on the error path as well.
TEST_F(FileCommandsTest, CommandsDoNotHoldTheRegistryLockAfterwards) {
  WriteBytes("Registr.txt", "x");
  BoxTexts boxes;
  Click("N2");
  Click("N5");
  Click("N4");  // fails: List.txt is missing
  boxes.Texts();
  std::unique_lock lock(RegistryLogLock(), std::try_to_lock);
  EXPECT_TRUE(lock.owns_lock());
}

TEST_F(FileCommandsTest, LogChangeFromAnotherThreadReplacesTheAreaLater) {
  WriteBytes("Registr.txt", "saved");
  SetMemo("operator is editing");
  std::thread check([] { RaiseLogChanged(W1251("01.02.2024  10.0.0.1 Иванов\r\n01.02.2024  10.0.0.2 Сидоров\r\n")); });
  // The thread has ended before the area is read, so an unchanged text shows that the raising
  // thread did not touch the window itself.
  check.join();
  EXPECT_EQ(MemoText(), "operator is editing");
  ProcessQueuedCalls();
  EXPECT_EQ(MemoText(), QStringLiteral("01.02.2024  10.0.0.1 Иванов\n01.02.2024  10.0.0.2 Сидоров"));
  EXPECT_EQ(ReadBytes("Registr.txt"), "saved");
  EXPECT_FALSE(fs::exists(dir() / "List.txt"));
}

TEST_F(FileCommandsTest, LogTextsAreShownInTheOrderRaised) {
  std::thread check([] {
    for (int i = 1; i <= 50; ++i) RaiseLogChanged("line " + std::to_string(i) + "\r\n");
  });
  check.join();
  ProcessQueuedCalls();
  EXPECT_EQ(MemoText(), "line 50");
}

}  // namespace
}  // namespace dravel::testing_host
