// Archives long enough to be caught in the middle: a server killed during
// one, two requests from two clients at once, and clients that keep working.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "archive_fixture.h"

namespace dravel::test_support {
namespace {

namespace fs = std::filesystem;

using States = std::vector<std::string>;

// B0 grows to 60 * 2^kDoublings rows in the working database and in archive
// folder 1, so that its copy lasts long enough to be met by other calls.
constexpr int kDoublings = 7;

class LongArchiveTest : public ArchiveTest {
 protected:
  void SetUp() override {
    for (const fs::path& dir : {Working().db, Folder("1").db}) {
      for (int i = 0; i < kDoublings; ++i) ExecOn(dir, "INSERT INTO B0 SELECT * FROM B0");
    }
    ChangeTables(Working());
    working_ = TableStates(Working());
    archived_ = TableStates(Folder("1"));
    for (int i = 0; i < kArchivedCount; ++i) ASSERT_NE(working_[i], archived_[i]) << kArchivedTables[i].name;
  }

  // Whether the archive folder 1 of DB is being written: its log has grown.
  bool CopyOfB0Underway() {
    std::error_code ec;
    const auto size = fs::file_size(Folder("1").db / "dravel.sqlite-wal", ec);
    return !ec && size > (1u << 20);
  }

  States working_, archived_;
};

TEST_F(LongArchiveTest, AServerKilledDuringAnArchiveLeavesEveryTableWhole) {
  std::atomic<bool> answered{false};
  std::thread archive([&] {
    Client a(server());
    try {
      a.Request("ProviderS0", "+1");
      answered = true;
    } catch (const CallFailed&) {
    }
  });
  const bool underway = WaitUntil([&] { return CopyOfB0Underway() || answered; }, kProcessPatience);
  server().Kill();
  archive.join();
  ASSERT_TRUE(underway);
  ASSERT_FALSE(answered) << "the archive ended before the kill";

  for (const fs::path& dir : {Working().db, Working().dbu, Folder("1").db, Folder("1").dbu}) {
    EXPECT_EQ(IntegrityOf(dir), "ok") << dir;
  }
  const States after = TableStates(Folder("1"));
  for (int i = 0; i < kArchivedCount; ++i) {
    EXPECT_TRUE(after[i] == archived_[i] || after[i] == working_[i])
        << kArchivedTables[i].name << " is " << after[i] << ", neither the archived " << archived_[i]
        << " nor the working " << working_[i];
  }
  EXPECT_EQ(TableStates(Working()), working_);

  // Started again, the server archives into the same folder.
  ForgetClient();
  server().Restart();
  EXPECT_TRUE(Send("+1").is_empty());
  EXPECT_EQ(TableStates(Folder("1")), working_);
}

// An archive into folder 1 and a restore from it, sent at once by two
// clients: run one after the other, the restore finds the folder archived
// and every table ends as the working table was. Were their copies to
// interleave, tables restored before their archive would come back from the
// folder's earlier state.
TEST_F(LongArchiveTest, TwoRequestsRunOneAfterTheOtherWhileOtherClientsFetch) {
  std::atomic<bool> archive_done{false}, restore_done{false};
  std::atomic<bool> archive_failed{false}, restore_failed{false};
  std::thread archive([&] {
    Client a(server());
    try {
      a.Request("ProviderS0", "+1");
    } catch (const CallFailed&) {
      archive_failed = true;
    }
    archive_done = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return CopyOfB0Underway() || archive_done; }, kProcessPatience));
  std::thread restore([&] {
    Client b(server());
    try {
      b.Request("ProviderS0", "-1");
    } catch (const CallFailed&) {
      restore_failed = true;
    }
    restore_done = true;
  });

  // A third client reads both databases meanwhile, B0 among them.
  Client reader(server());
  int fetched_during_archive = 0;
  while (!restore_done) {
    EXPECT_GT(reader.Fetch("Provider1").recs_out, 0);
    EXPECT_GT(reader.Fetch("ProvZikl").recs_out, 0);
    EXPECT_GT(reader.Fetch("DataSetProvider1").recs_out, 0);
    if (!archive_done) ++fetched_during_archive;
  }
  archive.join();
  restore.join();
  EXPECT_FALSE(archive_failed);
  EXPECT_FALSE(restore_failed);
  EXPECT_GT(fetched_during_archive, 0);

  EXPECT_EQ(TableStates(Folder("1")), working_);
  EXPECT_EQ(TableStates(Working()), working_);
}

}  // namespace
}  // namespace dravel::test_support
