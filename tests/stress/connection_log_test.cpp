// What the load run expects of List.txt, and the report the workers send.
#include "connection_log.h"

#include <gtest/gtest.h>

#include "platform/cp1251.h"
#include "worker_report.h"

namespace dravel::stress {
namespace {

const TextLines kRegistry = {W1251("127.0.0.1/SRV Сервер"), "192.168.0.11/ADM one", "192.168.0.12/DEK two",
                             "192.168.0.11/ADM later"};

// The cases sit on both sides of the limit. From 0 lines, 100 checks fill the log and the 101st
// leaves 1; 250 leave 249 % 100 + 1 = 50. With no checks even 150 lines stay, since only a check
// empties the log.
TEST(ConnectionLogTest, LogStartsOverWhenItHoldsOneHundredLines) {
  const struct {
    long start, checks, lines;
  } cases[] = {
      {0, 0, 0},   {0, 1, 1},   {0, 99, 99},  {0, 100, 100}, {0, 101, 1},  {0, 250, 50},
      {99, 1, 100}, {100, 1, 1}, {150, 1, 1}, {150, 0, 150},  {5, 200, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpectedLogLines(c.start, c.checks), c.lines) << c.start << " lines, " << c.checks << " checks";
  }
}

TEST(ConnectionLogTest, TailIsTheLastRegistryLineBeginningWithTheAddress) {
  EXPECT_EQ(ExpectedLogTail(kRegistry, "702467", "192.168.0.11"), "192.168.0.11/ADM later");
  EXPECT_EQ(ExpectedLogTail(kRegistry, "161226", "192.168.0.1"), "====192.168.0.11/ADM later");
  EXPECT_EQ(ExpectedLogTail(kRegistry, "702467", "10.1.2"), "10.1.2" + W1251("*******Не зарегистрирован!!!!!!!!"));
  // With no registry lines and no address, nothing stands before the not-registered text.
  EXPECT_EQ(ExpectedLogTail({}, "702467", ""), W1251("*******Не зарегистрирован!!!!!!!!"));
}

TEST(ConnectionLogTest, EveryCheckMustLeaveItsOwnLine) {
  // The three tails differ, so each log line can be matched to exactly one check. The second check
  // is the one found in the registry and carries the "====" mark.
  const std::vector<Check> checks = {{"702467", "10.0.1"}, {"161226", "127.0.0.1"}, {"702467", "10.0.2"}};
  const std::string no = W1251("*******Не зарегистрирован!!!!!!!!");
  const TextLines whole = {"01.02.2025  10.0.1" + no, "01.02.2025  ====" + W1251("127.0.0.1/SRV Сервер"),
                           "01.02.2025  10.0.2" + no};
  EXPECT_TRUE(CheckConnectionLog(whole, 0, kRegistry, checks).empty());

  // Each case reaches a different test in CheckConnectionLog. Two lines fail the count alone. The
  // other logs keep three lines, so the count passes and the tails must tell: a tail already used
  // up, a tail no check expects, and a line where no gap is found.
  const struct {
    const char* fault;
    TextLines log;
  } cases[] = {
      {"a line lost", {whole[0], whole[2]}},
      {"one check's line twice, another's lost", {whole[0], whole[1], whole[0]}},
      {"a line no check wrote", {whole[0], whole[1], "01.02.2025  10.0.3" + no}},
      {"a line without the two spaces", {whole[0], whole[1], "01.02.2025 10.0.2" + no}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    EXPECT_FALSE(CheckConnectionLog(c.log, 0, kRegistry, checks).empty());
  }
}

TEST(ConnectionLogTest, LinesBeforeTheRunAreLeftAloneUntilTheLogStartsOver) {
  const std::vector<Check> checks = {{"702467", "10.0.1"}};
  // "old line" has no double space and would be a fault if it were read. One line before the run
  // plus one check stays within 100, so reading begins at index 1 and skips it.
  const TextLines log = {"old line", "01.02.2025  10.0.1" + W1251("*******Не зарегистрирован!!!!!!!!")};
  EXPECT_TRUE(CheckConnectionLog(log, 1, kRegistry, checks).empty());
}

TEST(WorkerReportTest, ReportSurvivesItsTextFormWithAnyBytes) {
  WorkerReport report;
  report.calls["fetch"] = 12;
  report.conflicts["apply-shared"] = 3;
  report.Time("fetch", 1500);
  report.Time("fetch", 500);
  // The line break inside this note comes back as a space, as the check on notes below expects.
  report.Fail("ws-check", "UNKNOWN minor 0x8000FFFF\nsecond line");
  report.edits.push_back(Edit{"S1", 4, W1251("Факультет информатики"), "s1-2"});
  // A value with a blank in it and an empty value must both come back unchanged and in their own
  // fields.
  report.refused.push_back(Edit{"S1", 4, "with space", ""});
  report.checks.push_back(Check{"161226", "10.0.1"});

  const WorkerReport read = ParseReport(FormatReport(report));
  EXPECT_TRUE(read.complete);
  EXPECT_EQ(read.calls, report.calls);
  EXPECT_EQ(read.errors, report.errors);
  EXPECT_EQ(read.conflicts, report.conflicts);
  // The two times of 1500 and 500 add up to 2000, while the maximum stays at 1500.
  EXPECT_EQ(read.times.at("fetch").total_us, 2000);
  EXPECT_EQ(read.times.at("fetch").max_us, 1500);
  EXPECT_EQ(read.notes.at("ws-check").at(0), "UNKNOWN minor 0x8000FFFF second line");
  ASSERT_EQ(read.edits.size(), 1u);
  EXPECT_EQ(read.edits[0].old_value, report.edits[0].old_value);
  ASSERT_EQ(read.refused.size(), 1u);
  EXPECT_EQ(read.refused[0].old_value, "with space");
  EXPECT_EQ(read.refused[0].new_value, "");
  ASSERT_EQ(read.checks.size(), 1u);
  EXPECT_EQ(read.checks[0].address, "10.0.1");
  // Text holding just a call line parses without an exception but is not marked complete, unlike
  // the output of FormatReport.
  EXPECT_FALSE(ParseReport("call fetch 3\n").complete);
}

}  // namespace
}  // namespace dravel::stress
