// Clients killed with SIGKILL in the middle of a long call: a fetch of a big
// table, one edit of thousands of changes, a rebuild of RASP2, an archive.
// The server goes on serving; it destroys each killed client's object once
// (the count falls back to the one client that stays, never below it),
// closes what their sessions held, and every table holds all of a request's
// writes or none of them.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "client_program.h"
#include "db_files.h"
#include "fault_rounds.h"
#include "server_watch.h"
#include "workloads.h"

namespace dravel::test_support {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How the rounds of a test went, shown at its end (the figures of a longer run).
struct Tally {
  int rounds = 0;
  int killed_mid_call = 0;  // the client still ran when the kill came
  int left_before = 0;      // the table as before the request
  int left_after = 0;       // the table as after it

  void Count(bool mid_call, const TableOutcomes& outcomes, const std::string& state) {
    ++rounds;
    killed_mid_call += mid_call;
    // A request that changes nothing (an undone edit) counts as before.
    if (state == outcomes.before) {
      ++left_before;
    } else if (state == outcomes.after) {
      ++left_after;
    }
  }
  void Show(const char* what, milliseconds length) const {
    std::cout << "[ faults ] " << what << " (" << length.count() << " ms uninterrupted): " << rounds << " rounds, "
              << killed_mid_call << " clients killed mid-call";
    if (left_before + left_after > 0) std::cout << "; table left as before " << left_before << ", as after " << left_after;
    std::cout << "\n";
  }
};

// The tables of a database but one.
Digests Without(Digests digests, const std::string& table) {
  digests.erase(table);
  return digests;
}

class KilledClientTest : public ServerTest {
 protected:
  KilledClientTest() : watch_(server()) {}

  // A client that stays through the test: the count must come back to it
  // after each kill, neither above (an object left behind) nor below (one
  // destroyed twice).
  void SetUp() override {
    start_fds_ = watch_.SteadyFds();
    witness_ = std::make_unique<ClientProcess>(server().ior());
    ASSERT_TRUE(watch_.ClientCountSettlesAt(1));
  }

  void TearDown() override {
    if (witness_) {
      EXPECT_EQ(witness_->Release(), 0);
    }
    EXPECT_TRUE(watch_.ClientCountSettlesAt(0));
    EXPECT_TRUE(watch_.OpenFdsSettleAt(start_fds_))
        << watch_.OpenFds() << " descriptors open, " << start_fds_ << " at the start";
    ServerTest::TearDown();
  }

  // Runs dravel-client with `args` to its end and returns how long it ran
  // after `busy()` first held: the length of the call that rounds strike in.
  template <typename Busy>
  milliseconds RunThrough(const std::vector<std::string>& args, Busy busy) {
    ClientProgram client(server(), args);
    EXPECT_TRUE(WaitUntil([&] { return busy() || !client.running(); }, kProcessPatience));
    const auto seen = Clock::now();
    EXPECT_EQ(client.Wait(kLongCallPatience), 0) << client.Err();
    return std::chrono::duration_cast<milliseconds>(Clock::now() - seen);
  }

  // Runs dravel-client with `args`, waits until `busy()` says the server is
  // at work on its call, waits `delay` more and kills it. Whether it still
  // ran then: the call was under way.
  template <typename Busy>
  bool KillInTheMiddle(const std::vector<std::string>& args, Busy busy, milliseconds delay) {
    ClientProgram client(server(), args);
    const bool at_work = WaitUntil([&] { return busy() || !client.running(); }, kProcessPatience);
    std::this_thread::sleep_for(delay);
    return client.Kill() && at_work;
  }

  // After a kill: the killed client's object is gone once its call has
  // ended, and a new client fetches and edits.
  void ExpectServerServesAfter(int round) {
    EXPECT_TRUE(watch_.ClientCountSettlesAt(1, kLongCallPatience)) << "round " << round;
    const std::string p0 = std::to_string(500 + round);
    const ProgramRun run = RunClientProgram(
        server(), {"fetch", "Provider1", "--csv", "--output", "/dev/null", "--", "insert", "Provider1", "--set",
                   "P0=" + p0, "--set", "NAIM=after round " + p0, "--set", "SOKR=ok"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(work_dir().Count("DB", "S1 WHERE P0 = " + p0), 1) << "round " << round;
    EXPECT_TRUE(watch_.ClientCountSettlesAt(1, kLongCallPatience)) << "round " << round;
  }

  // After a kill during a request on `table` of `dir`: once the call has
  // ended, the table is as before or as after the request, the database's
  // other tables are as they were (`others`) and the file is whole.
  void ExpectTableBeforeOrAfter(const fs::path& dir, const std::string& table, const TableOutcomes& outcomes,
                                const Digests& others, Tally& tally, bool mid_call) {
    ASSERT_TRUE(watch_.ClientCountSettlesAt(1, kLongCallPatience));  // its call has ended
    const std::string state = TableDigest(dir, table);
    EXPECT_TRUE(outcomes.Either(state)) << state << " is neither " << outcomes.before << " nor " << outcomes.after;
    EXPECT_EQ(Without(AllDigests(dir), table), others);
    EXPECT_EQ(Integrity(dir), "ok");
    tally.Count(mid_call, outcomes, state);
  }

  // The server's processor time has grown by `amount` since this was made.
  auto ServerWorked(milliseconds amount) {
    return [this, amount, since = watch_.CpuTime()] { return watch_.CpuTime() - since >= amount; };
  }

  ServerWatch watch_;
  int start_fds_ = 0;
  std::unique_ptr<ClientProcess> witness_;
  TempDir scratch_{"dravel-fault-scratch"};
};

// ---------------------------------------------------------------------------
// Edits and the rebuild on the demo data

void WriteFile(const std::string& path, const ByteArray& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(KilledClientTest, EditKilledInTheMiddleLeavesAllOfItOrNone) {
  const fs::path db = work_dir().DbDir();
  GrowS1(db, 4000);
  const auto apply = [&](int round, bool failing_last) {
    const EditWorkload work = MakeEditWorkload(db, round, failing_last, scratch_.path() / std::to_string(round));
    const std::string file = scratch_.File("delta-" + std::to_string(round) + ".xml");
    WriteFile(file, WriteDeltaPacket(work.delta));
    return std::make_pair(work.s1, std::vector<std::string>{"apply", "Provider1", file, "--max-errors", "0"});
  };
  const auto writing = [&] { return WriterActive(db); };

  // Once to its end: how long applying lasts, and that the computed
  // after-state is the server's.
  const auto [whole, whole_args] = apply(0, false);
  const milliseconds length = RunThrough(whole_args, writing);
  ASSERT_EQ(TableDigest(db, "S1"), whole.after);

  Tally tally;
  for (int round = 1; round <= FaultRounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other delta ends in a change that fails: then all of it is undone.
    const bool failing_last = round % 2 == 0;
    const auto [s1, args] = apply(round, failing_last);
    const Digests others = Without(AllDigests(db), "S1");

    const bool mid_call = KillInTheMiddle(args, writing, StrikeDelay(round, length));
    ExpectTableBeforeOrAfter(db, "S1", s1, others, tally, mid_call);
    ExpectServerServesAfter(round);
  }
  EXPECT_GT(tally.killed_mid_call, 0);
  tally.Show("edit of S1", length);
}

// The rows a rebuild deletes one by one before it appends the new ones.
constexpr int kRasp2Rows = 40000;
// A packed list far longer than the 99 pairs the server reads.
constexpr std::size_t kPackedTail = 100000;

TEST_F(KilledClientTest, RebuildKilledInTheMiddleLeavesTheOldRowsOrTheNew) {
  const fs::path dbu = work_dir().DbuDir();
  const auto rebuild = [&](int round) {
    FillRasp2(dbu, kRasp2Rows);
    const RebuildWorkload work = MakeRebuildWorkload(dbu, round, kPackedTail, scratch_.path() / std::to_string(round));
    return std::make_pair(work.rasp2, std::vector<std::string>{"request", "ProvSTUDUSP", work.request_text});
  };
  const auto writing = [&] { return WriterActive(dbu); };

  const auto [whole, whole_args] = rebuild(0);
  const milliseconds length = RunThrough(whole_args, writing);
  ASSERT_EQ(TableDigest(dbu, "RASP2"), whole.after);

  Tally tally;
  for (int round = 1; round <= FaultRounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto [rasp2, args] = rebuild(round);
    const Digests others = Without(AllDigests(dbu), "RASP2");

    const bool mid_call = KillInTheMiddle(args, writing, StrikeDelay(round, length));
    ExpectTableBeforeOrAfter(dbu, "RASP2", rasp2, others, tally, mid_call);
    ExpectServerServesAfter(round);
  }
  EXPECT_GT(tally.killed_mid_call, 0);
  tally.Show("rebuild of RASP2", length);
}

// ---------------------------------------------------------------------------
// A big B0: its fetch and its archive

class BigTableKilledClientTest : public KilledClientTest {
 protected:
  // Copies of the demo's rows make B0 big: much faster than the demo's own
  // generation of that many, and as heavy for the server to send or copy.
  void SetUp() override {
    GrowB0(work_dir().DbDir(), BigB0Rows());
    KilledClientTest::SetUp();
  }

  // The P0 column of all of B0 in one packet, as CSV lines.
  std::vector<std::string> FetchB0() {
    const ProgramRun run = RunClientProgram(server(), kFetchB0, kLongCallPatience);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // All rows in one call; only P0 is written out, but the server sends all.
  const std::vector<std::string> kFetchB0 = {"fetch", "AdHocProvider", "--packet", "all", "--csv", "--fields", "P0"};
};

TEST_F(BigTableKilledClientTest, FetchOfAllRowsKilledInTheMiddle) {
  // Starting a client costs the server little; a fetch of B0 much more.
  const milliseconds kFetchUnderWay(300);
  const auto start = Clock::now();
  const std::vector<std::string> rows = FetchB0();
  const auto length = std::chrono::duration_cast<milliseconds>(Clock::now() - start) - kFetchUnderWay;
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(BigB0Rows()) + 1);  // and the header

  Tally tally;
  for (int round = 1; round <= FaultRounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool mid_call = KillInTheMiddle(kFetchB0, ServerWorked(kFetchUnderWay), StrikeDelay(round, length));
    tally.killed_mid_call += mid_call;
    ++tally.rounds;
    ExpectServerServesAfter(round);
  }
  EXPECT_GT(tally.killed_mid_call, 0);
  EXPECT_EQ(FetchB0(), rows);
  tally.Show("fetch of B0", length);
}

TEST_F(BigTableKilledClientTest, ArchiveKilledInTheMiddleLeavesEachTableWhole) {
  const TablePlace working{work_dir().DbDir(), work_dir().DbuDir()};
  const TablePlace folder{working.db / "1", working.dbu / "1"};
  const auto copying = [&] { return WriterActive(folder.db) || WriterActive(folder.dbu); };
  const std::vector<std::string> archive = {"archive", "1"};

  ChangeEight(working);
  const milliseconds length = RunThrough(archive, copying);
  ASSERT_EQ(EightStates(folder), EightStates(working));

  Tally tally;
  for (int round = 1; round <= FaultRounds(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChangeEight(working);
    const std::vector<std::string> current = EightStates(working);
    const std::vector<std::string> archived = EightStates(folder);

    const bool mid_call = KillInTheMiddle(archive, copying, StrikeDelay(round, length));
    ASSERT_TRUE(watch_.ClientCountSettlesAt(1, kLongCallPatience));
    EXPECT_EQ(Integrity(folder.db), "ok");
    EXPECT_EQ(Integrity(folder.dbu), "ok");
    const std::vector<std::string> after = EightStates(folder);
    for (std::size_t i = 0; i < kArchivedTables.size(); ++i) {
      const TableOutcomes table{archived[i], current[i]};
      EXPECT_TRUE(table.Either(after[i])) << kArchivedTables[i].name << " is " << after[i] << ", neither "
                                          << archived[i] << " nor " << current[i];
      if (i == 0) tally.Count(mid_call, table, after[i]);  // B0, the long copy
    }
    EXPECT_EQ(EightStates(working), current);
    ExpectServerServesAfter(round);
  }
  EXPECT_GT(tally.killed_mid_call, 0);
  tally.Show("archive into folder 1 (B0)", length);
}

}  // namespace
}  // namespace dravel::test_support
