// The server killed with SIGKILL in the middle of a write: one edit of
// thousands of changes, a rebuild of RASP2, a restore from an archive folder.
// Every database then passes its integrity check, every table is as before
// the request or as after it, and the server started again in the same
// directory serves. (A kill in the middle of an archive has its own test
// among the archive's.)
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <thread>

#include "db_files.h"
#include "fault_rounds.h"
#include "platform/cp1251.h"
#include "server_harness.h"
#include "workloads.h"

namespace dravel::test_support {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A request of a client of this process, on a thread of its own.
class Background {
 public:
  explicit Background(std::function<void()> request)
      : thread_([this, request = std::move(request)] {
          try {
            request();
            answered_ = true;
          } catch (const CallFailed&) {
            // The server went away under the call.
          }
          done_ = true;
        }) {}
  ~Background() { thread_.join(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  bool answered() const { return answered_; }
  bool done() const { return done_; }

 private:
  std::atomic<bool> answered_{false}, done_{false};
  std::thread thread_;
};

// Where a table lies: a database directory and the table's name.
using TableKey = std::pair<fs::path, std::string>;

class KilledServerTest : public ServerTest {
 protected:
  fs::path Db() { return work_dir().DbDir(); }
  fs::path Dbu() { return work_dir().DbuDir(); }
  // Every database of the working directory: DB, DBU and their archive folders.
  std::vector<fs::path> Databases() { return {Db(), Dbu(), Db() / "1", Dbu() / "1"}; }

  std::map<TableKey, std::string> AllTables() {
    std::map<TableKey, std::string> tables;
    for (const fs::path& dir : Databases()) {
      for (const auto& [name, digest] : AllDigests(dir)) tables[{dir, name}] = digest;
    }
    return tables;
  }

  // Runs `request` to its end; how long it ran after `busy()` first held.
  template <typename Busy>
  milliseconds RunThrough(std::function<void(Client&)> request, Busy busy) {
    Client client(server());
    Background call([&] { request(client); });
    EXPECT_TRUE(WaitUntil([&] { return busy() || call.done(); }, kProcessPatience));
    const auto seen = Clock::now();
    EXPECT_TRUE(WaitUntil([&] { return call.done(); }, kLongCallPatience));
    EXPECT_TRUE(call.answered());
    return std::chrono::duration_cast<milliseconds>(Clock::now() - seen);
  }

  // Sends `request`, waits until `busy()` says the server is at work on it,
  // waits `delay` more and kills the server. Whether the request was still
  // unanswered then.
  template <typename Busy>
  bool KillServerInTheMiddle(std::function<void(Client&)> request, Busy busy, milliseconds delay) {
    Client client(server());
    Background call([&] { request(client); });
    EXPECT_TRUE(WaitUntil([&] { return busy() || call.done(); }, kProcessPatience));
    std::this_thread::sleep_for(delay);
    const bool unanswered = !call.done();
    server().Kill();
    EXPECT_TRUE(WaitUntil([&] { return call.done(); }, kProcessPatience));
    return unanswered;
  }

  // After a kill: every database whole, every table in `changing` as before
  // or after its request, every other one as before.
  void ExpectTablesWhole(const std::map<TableKey, std::string>& before,
                         const std::map<TableKey, TableOutcomes>& changing) {
    for (const fs::path& dir : Databases()) EXPECT_EQ(Integrity(dir), "ok") << dir;
    const std::map<TableKey, std::string> after = AllTables();
    for (const auto& [key, state] : before) {
      const auto found = after.find(key);
      const std::string now = found == after.end() ? "missing" : found->second;
      const auto outcomes = changing.find(key);
      if (outcomes == changing.end()) {
        EXPECT_EQ(now, state) << key.second << " in " << key.first;
      } else {
        EXPECT_TRUE(outcomes->second.Either(now)) << key.second << " in " << key.first << " is " << now
                                                  << ", neither " << outcomes->second.before << " nor "
                                                  << outcomes->second.after;
      }
    }
    EXPECT_EQ(after.size(), before.size());
  }

  // Starts the server again in the same directory: a new client fetches and edits.
  void ExpectServesAfterRestart(int round) {
    server().Restart();
    Client client(server());
    const Fetched rows = client.Fetch("Provider1");
    EXPECT_GT(rows.recs_out, 0);
    const int p0 = 700 + round;
    const Applied applied = client.Apply(
        "Provider1",
        DeltaOf(rows, {InsertOf(rows, {{"P0", Variant::Integer(p0)}, {"NAIM", Variant::String(W1251("после"))}})}), 0);
    EXPECT_EQ(applied.error_count, 0);
    EXPECT_EQ(work_dir().Count("DB", "S1 WHERE P0 = " + std::to_string(p0)), 1);
  }

  // The figures of a run: how often the kill came before the answer, and
  // what the tables held afterwards.
  static void Show(const char* what, milliseconds length, int mid_call, const std::string& outcomes) {
    std::cout << "[ faults ] " << what << " (" << length.count() << " ms uninterrupted): " << FaultRounds()
              << " rounds, server killed mid-call " << mid_call << " times; " << outcomes << "\n";
  }

  TempDir scratch_{"dravel-fault-scratch"};
};

TEST_F(KilledServerTest, KilledInTheMiddleOfAnEditLeavesAllOfItOrNone) {
  GrowS1(Db(), 4000);
  const auto writing = [&] { return WriterActive(Db()); };
  const auto edit = [&](int round, bool failing_last) {
    return MakeEditWorkload(Db(), round, failing_last, scratch_.path() / std::to_string(round));
  };
  const auto apply = [](const EditWorkload& work) {
    return [&work](Client& client) { client.Apply("Provider1", work.delta, 0); };
  };

  const EditWorkload whole = edit(0, false);
  const milliseconds length = RunThrough(apply(whole), writing);
  ASSERT_EQ(TableDigest(Db(), "S1"), whole.s1.after);

  int mid_call = 0, applied = 0;
  for (int round = 1; round <= FaultRounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const EditWorkload work = edit(round, round % 2 == 0);
    const auto before = AllTables();
    mid_call += KillServerInTheMiddle(apply(work), writing, StrikeDelay(round, length));
    ExpectTablesWhole(before, {{{Db(), "S1"}, work.s1}});
    applied += work.s1.after != work.s1.before && TableDigest(Db(), "S1") == work.s1.after;
    ExpectServesAfterRestart(round);
  }
  EXPECT_GT(mid_call, 0);
  Show("edit of S1", length, mid_call, "deltas applied whole " + std::to_string(applied) + " times, else none of them");
}

constexpr int kRasp2Rows = 40000;
constexpr std::size_t kPackedTail = 100000;

TEST_F(KilledServerTest, KilledInTheMiddleOfARebuildLeavesTheOldRowsOrTheNew) {
  const auto writing = [&] { return WriterActive(Dbu()); };
  const auto rebuild = [&](int round) {
    FillRasp2(Dbu(), kRasp2Rows);
    return MakeRebuildWorkload(Dbu(), round, kPackedTail, scratch_.path() / std::to_string(round));
  };
  const auto request = [](const RebuildWorkload& work) {
    return [&work](Client& client) { client.Request("ProvSTUDUSP", work.request_text); };
  };

  const RebuildWorkload whole = rebuild(0);
  const milliseconds length = RunThrough(request(whole), writing);
  ASSERT_EQ(TableDigest(Dbu(), "RASP2"), whole.rasp2.after);

  int mid_call = 0, rebuilt = 0;
  for (int round = 1; round <= FaultRounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const RebuildWorkload work = rebuild(round);
    const auto before = AllTables();
    mid_call += KillServerInTheMiddle(request(work), writing, StrikeDelay(round, length));
    ExpectTablesWhole(before, {{{Dbu(), "RASP2"}, work.rasp2}});
    rebuilt += TableDigest(Dbu(), "RASP2") == work.rasp2.after;
    ExpectServesAfterRestart(round);
  }
  EXPECT_GT(mid_call, 0);
  Show("rebuild of RASP2", length, mid_call, "new rows " + std::to_string(rebuilt) + " times, else the old");
}

TEST_F(KilledServerTest, KilledInTheMiddleOfARestoreLeavesEachTableWhole) {
  const TablePlace working{Db(), Dbu()};
  const TablePlace folder{Db() / "1", Dbu() / "1"};
  // B0 of the folder is what the restore copies first, and longest.
  GrowB0(folder.db, BigB0Rows());
  const auto writing = [&] { return WriterActive(working.db) || WriterActive(working.dbu); };
  const auto restore = [](Client& client) { client.Request("ProviderS0", "-1"); };

  ChangeEight(working);
  const milliseconds length = RunThrough(restore, writing);
  ASSERT_EQ(EightStates(working), EightStates(folder));

  int mid_call = 0;
  std::string restored_counts;  // tables restored when the kill came, per round
  for (int round = 1; round <= FaultRounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChangeEight(working);  // so that each table's two outcomes differ
    const std::vector<std::string> current = EightStates(working);
    const std::vector<std::string> archived = EightStates(folder);
    std::map<TableKey, TableOutcomes> changing;
    for (std::size_t i = 0; i < kArchivedTables.size(); ++i) {
      const ArchivedTable& table = kArchivedTables[i];
      changing[{working.DirOf(table), table.name}] = {current[i], archived[i]};
    }
    const auto before = AllTables();

    mid_call += KillServerInTheMiddle(restore, writing, StrikeDelay(round, length));
    ExpectTablesWhole(before, changing);
    // The tables are restored one after the other: those done form a
    // beginning of the order.
    const std::vector<std::string> after = EightStates(working);
    bool still_restoring = true;
    int restored = 0;
    for (std::size_t i = 0; i < kArchivedTables.size(); ++i) {
      if (after[i] != archived[i]) still_restoring = false;
      if (!still_restoring) {
        EXPECT_EQ(after[i], current[i]) << kArchivedTables[i].name << " restored out of order";
      } else {
        ++restored;
      }
    }
    restored_counts += (restored_counts.empty() ? "" : " ") + std::to_string(restored);
    ExpectServesAfterRestart(round);
  }
  EXPECT_GT(mid_call, 0);
  Show("restore from folder 1", length, mid_call, "tables restored per round: " + restored_counts);
}

}  // namespace
}  // namespace dravel::test_support
