/*
 * Runs workstation checks against real registry and log files in a temporary directory. The
 * fixture points the directory settings there and collects the log texts handed to the listener. A
 * test writes the registry and the log first, because a check fails when either is missing. The
 * check takes an address from the request text, looks it up in the registry and adds a dated line
 * to the log, which the test reads back.
 */
#include "commands/workstation_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "commands/directory_settings.h"
#include "commands/registry_log.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/locale_text.h"
#include "platform/text_lines.h"
#include "temp_dir.h"

namespace dravel {
namespace {

// The date the checks log: fixed, so that a run crossing midnight logs the
// same lines as any other.
const std::string kDate = "16.12.2026";

class WorkstationCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDirectorySettings({dir_.string(), "", ""});
    SetLogChangedListener([this](const std::string& text) { shown_.push_back(text); });
  }
  void TearDown() override {
    // The listener captures this fixture, so it has to go before the fixture does; a later check
    // would otherwise write to a destroyed shown_.
    SetLogChangedListener(nullptr);
  }
  void Registry(const TextLines& lines) { WriteLinesFile(RegistryPath(), lines); }
  void Log(const TextLines& lines) { WriteLinesFile(LogPath(), lines); }
  TextLines LogLines() { return ReadLinesFile(LogPath()); }
  // The start of each expected log line: the fixed date and two blanks.
  std::string Today() { return kDate + "  "; }

  test_support::TempDir temp_{"dravel-check"};
  // Initialized from temp_, so it must stay declared after it: members are built in the order of
  // their declaration.
  const std::filesystem::path dir_ = temp_.path();
  std::vector<std::string> shown_;
};

TEST_F(WorkstationCheckTest, LastMatchingLineWinsAndMarkerFollowsTheKind) {
  Registry({"10.0.0.1/ADM first", "10.0.0.2/BUH other", "10.0.0.1/ADM second", "10.0.0.10/LAB longer"});
  Log({});
  RunWorkstationCheck("70246710.0.0.2", kDate);
  RunWorkstationCheck("16122610.0.0.2", kDate);
  // 10.0.0.1 is a prefix of 10.0.0.10, which stands later.
  RunWorkstationCheck("70246710.0.0.1", kDate);
  // The lines stand in the order of the checks. The same address gives the same registry line for
  // both kinds, with "====" in front for 161226.
  EXPECT_EQ(LogLines(), (TextLines{Today() + "10.0.0.2/BUH other", Today() + "====10.0.0.2/BUH other",
                                   Today() + "10.0.0.10/LAB longer"}));
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_.back(), ReadTextFile(LogPath()));  // the console sees what the file holds
}

TEST_F(WorkstationCheckTest, AddressIsCharactersSevenToTwenty) {
  Registry({"192.168.100.12/X fifteen"});
  Log({});
  RunWorkstationCheck("702467192.168.100.123 and more", kDate);  // the 15th character is lost
  RunWorkstationCheck("702467z", kDate);
  const std::string not_registered = W1251("*******Не зарегистрирован!!!!!!!!");
  // An address that is not found is logged itself, with the notice directly behind it.
  EXPECT_EQ(LogLines(), (TextLines{Today() + "192.168.100.12/X fifteen", Today() + "z" + not_registered}));
}

TEST_F(WorkstationCheckTest, EmptyAddressTakesTheLastRegistryLine) {
  const std::string not_registered = W1251("*******Не зарегистрирован!!!!!!!!");
  Log({});
  Registry({"a/AAA", "b/BBB"});
  RunWorkstationCheck("702467", kDate);
  Registry({});
  RunWorkstationCheck("702467", kDate);
  // The blank last line wins over a/AAA, and the log then gets the same notice as for an empty
  // registry, with no address before it.
  Registry({"a/AAA", ""});
  RunWorkstationCheck("161226", kDate);
  EXPECT_EQ(LogLines(), (TextLines{Today() + "b/BBB", Today() + not_registered, Today() + "====" + not_registered}));
}

TEST_F(WorkstationCheckTest, LogStartsOverAtOneHundredLines) {
  Registry({"pc/PC1"});
  for (size_t existing : {99u, 100u, 150u, 0u}) {
    Log(TextLines(existing, "old"));
    RunWorkstationCheck("702467pc", kDate);
    // 99 old lines and the new one make 100. With 100 or more already there, the old ones are
    // dropped and the new line stands alone, as it does in an empty log.
    EXPECT_EQ(LogLines().size(), existing == 99 ? 100u : 1u) << existing;
    EXPECT_EQ(LogLines().back(), Today() + "pc/PC1");
  }
}

TEST_F(WorkstationCheckTest, ACheckBeforeWorkDirIsSetFailsAndTouchesNoFile) {
  Registry({"pc/PC1"});
  Log({"kept"});
  // Both files were written while the directory was set. With it empty, the registry path is the
  // bare file name that the message quotes.
  SetDirectorySettings({"", "", ""});
  try {
    RunWorkstationCheck("702467pc", kDate);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file Registr.txt");
  }
  // Log paths depend on this setting, so it is restored before the earlier log can be read back.
  SetDirectorySettings({dir_.string(), "", ""});
  EXPECT_EQ(LogLines(), TextLines{"kept"});
  EXPECT_TRUE(shown_.empty());
}

TEST_F(WorkstationCheckTest, MissingFilesFailAndLogNothing) {
  Log({"kept"});
  EXPECT_THROW(RunWorkstationCheck("702467pc", kDate), FileError);  // no registry
  Registry({"pc/PC1"});
  // The registry exists by now, so the log is the only file missing in the second half.
  std::filesystem::remove(dir_ / "List.txt");
  try {
    RunWorkstationCheck("702467pc", kDate);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + LogPath());
  }
  // The failed check must not leave a new log behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "List.txt"));
  EXPECT_TRUE(shown_.empty());
}

// The request is built with its length, 16, because it holds a NUL at which a plain C string would
// end. Its literal is split before the last letter, since "e" is a hex digit and would otherwise
// join the \x1b escape.
TEST_F(WorkstationCheckTest, ControlCharactersCannotSplitTheLogLine) {
  Registry({"pc/PC1"});
  Log({});
  // Every control character but TAB becomes "?": CR, LF, NUL and ESC here.
  RunWorkstationCheck(std::string("702467a\r\nb\0c\td\x1b" "e", 16), kDate);
  const TextLines lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // Skips the date and its blanks and compares ten characters, one for each after the kind: a
  // replaced character keeps its place, and the tab stays.
  EXPECT_EQ(lines[0].substr(Today().size(), 10), "a??b?c\td?e");
}

TEST_F(WorkstationCheckTest, WithoutADateTheLineCarriesToday) {
  Registry({"pc/PC1"});
  Log({});
  // The day may turn between the two looks: the line carries one of them.
  const std::string before = TodayShortDate();
  // Without the second argument the check takes the current date itself.
  RunWorkstationCheck("702467pc");
  const std::string after = TodayShortDate();
  const TextLines lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::AnyOf(before + "  pc/PC1", after + "  pc/PC1"));
}

TEST_F(WorkstationCheckTest, ConcurrentChecksLoseNoLine) {
  Registry({"pc/PC1"});
  Log({});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 10; ++i) RunWorkstationCheck("702467pc", kDate);
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads with 10 checks each give 40 lines. That stays below the hundred at which the log
  // starts over, so a smaller number means a lost line.
  EXPECT_EQ(LogLines().size(), 40u);
}

}  // namespace
}  // namespace dravel
