// A server of two on one PostgreSQL database killed with SIGKILL in the middle
// of a mixed load: several dravel-client processes on each server insert rows
// and fetch them back. The killed server's clients fail and come back
// through the other; every edit a server answered as applied is in the
// database, and none the clients never sent; the survivor's client count
// returns to its own clients.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "client_run.h"
#include "many_servers.h"
#include "server_harness.h"
#include "server_status.h"

namespace dravel::e2e {
namespace {

using test_support::CallFailed;
using test_support::ClientProcess;
using ::testing::AnyOf;
using ::testing::HasSubstr;

constexpr int kWorkers = 4;       // dravel-client processes one after another, each
constexpr int kStepsPerRun = 40;  // inserts in one run, each fetched back every fourth

// What one run of dravel-client was told.
struct RunRecord {
  int run = 0;
  bool started_after_kill = false;
  int exit_code = -1;
  int applied = 0;  // inserts answered "1 change applied", in order from the first
  std::string err;
};

// The P0 of step `step` of run `run` of worker `worker`: each insert a row of its own.
int RowId(int worker, int run, int step) { return 100000 + worker * 100000 + run * 100 + step; }

// One client after another on its server, each a dravel-client run of
// inserts and fetches, until stopped; every run's outcome recorded.
class EditWorker {
 public:
  EditWorker(int worker, std::string address, const std::atomic<bool>& killed)
      : worker_(worker), address_(std::move(address)), killed_(killed), thread_([this](std::stop_token stop) {
          for (int run = 0; !stop.stop_requested(); ++run) Run(run);
        }) {}
  ~EditWorker() { Stop(); }
  EditWorker(const EditWorker&) = delete;
  EditWorker& operator=(const EditWorker&) = delete;

  // Ends after the run under way.
  void Stop() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
  }
  int current_run() const { return current_run_; }
  int whole_runs_after_kill() const { return whole_runs_after_kill_; }
  std::vector<RunRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  void Run(int run) {
    current_run_ = run;
    RunRecord record;
    record.run = run;
    record.started_after_kill = killed_.load();
    std::vector<std::string> args = {"--server", address_};
    for (int step = 0; step < kStepsPerRun; ++step) {
      const std::string id = std::to_string(RowId(worker_, run, step));
      args.insert(args.end(), {"insert", "Provider1", "--set", "P0=" + id, "--set", "NAIM=row " + id, "--set",
                               "SOKR=m", "--"});
      if (step % 4 == 3) args.insert(args.end(), {"fetch", "Provider1", "--where", "P0=" + id, "--"});
    }
    args.pop_back();  // the last "--"
    const ClientRun result = RunClient(args);
    record.exit_code = result.exit_code;
    record.err = result.err;
    for (const std::string& line : LinesOf(result.out)) record.applied += line == "Provider1: 1 change applied";
    if (record.started_after_kill && record.exit_code == 0) ++whole_runs_after_kill_;
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(record));
  }

  const int worker_;
  const std::string address_;
  const std::atomic<bool>& killed_;
  std::atomic<int> current_run_{0}, whole_runs_after_kill_{0};
  mutable std::mutex mutex_;
  std::vector<RunRecord> records_;
  std::jthread thread_;  // last: starts when the rest is ready
};

class MixedLoadKillTest : public ManyServersTest {
 protected:
  // The rows of `worker` in S1, by P0 (from RowId(worker, from_run, 0) on).
  std::set<int> RowsOf(int worker, int from_run = 0) const {
    std::set<int> rows;
    for (const test_support::SqlRow& row :
         Sql("DB", "SELECT P0 FROM S1 WHERE P0 >= " + std::to_string(RowId(worker, from_run, 0)) + " AND P0 < " +
                       std::to_string(RowId(worker + 1, 0, 0)))) {
      rows.insert(std::stoi(row[0].value()));
    }
    return rows;
  }
};

TEST_P(MixedLoadKillTest, TheKilledServersClientsComeBackThroughTheOtherAndNoAnsweredEditIsLost) {
  // A client of each server that stays for the whole test.
  ClientProcess own0(server(0).corbaloc()), own1(server(1).corbaloc());
  // Workers 0 and 1 on server 0, 2 and 3 on server 1; each names the other
  // server second.
  std::atomic<bool> killed{false};
  std::vector<std::unique_ptr<EditWorker>> workers;
  for (int w = 0; w < kWorkers; ++w) {
    const int first = w < kWorkers / 2 ? 0 : 1;
    const std::string address = MultiAddressCorbaloc({ports_[first], ports_[1 - first]});
    workers.push_back(std::make_unique<EditWorker>(w, address, killed));
  }
  auto on_server0 = [](int w) { return w < kWorkers / 2; };

  // The kill comes when every worker has edits in, the doomed ones in the
  // middle of a run.
  ASSERT_TRUE(test_support::WaitUntil(
      [&] {
        for (int w = 0; w < kWorkers; ++w) {
          const int run = workers[w]->current_run();
          const std::size_t in = RowsOf(w, run).size();
          if (in < 3 || (on_server0(w) && (in > kStepsPerRun - 10 || workers[w]->current_run() != run))) return false;
        }
        return true;
      },
      test_support::kProcessPatience));
  killed = true;
  server(0).Kill();

  // Its own client fails as a lost connection does; the survivor's serves.
  try {
    own0.ProviderCount();
    ADD_FAILURE() << "a call on the killed server's object was answered";
  } catch (const CallFailed& failure) {
    EXPECT_THAT(failure.kind(), AnyOf("COMM_FAILURE", "TRANSIENT"));
  }
  EXPECT_EQ(own1.ProviderCount(), 32u);

  // Every worker gets a whole run done after the kill: the doomed ones'
  // corbaloc reaches the survivor.
  EXPECT_TRUE(test_support::WaitUntil(
      [&] {
        return std::all_of(workers.begin(), workers.end(),
                           [](const auto& worker) { return worker->whole_runs_after_kill() > 0; });
      },
      test_support::kProcessPatience * 2));
  for (auto& worker : workers) worker->Stop();

  for (int w = 0; w < kWorkers; ++w) {
    SCOPED_TRACE("worker " + std::to_string(w));
    const std::vector<RunRecord> records = workers[w]->records();
    std::set<int> told_applied, in_flight;
    int went_away = 0;
    for (const RunRecord& record : records) {
      if (record.exit_code == 0) {
        EXPECT_EQ(record.applied, kStepsPerRun) << "run " << record.run;
      } else {
        // Only a run on the killed server, under way at the kill, fails: as
        // a server that went away, in the middle of an insert or a fetch.
        EXPECT_TRUE(on_server0(w) && !record.started_after_kill) << "run " << record.run << ": " << record.err;
        EXPECT_EQ(record.exit_code, 2) << record.err;
        EXPECT_THAT(record.err, HasSubstr(": the server went away ("));
        ++went_away;
        // The insert under way may or may not have been applied.
        if (record.applied < kStepsPerRun) in_flight.insert(RowId(w, record.run, record.applied));
      }
      for (int step = 0; step < record.applied; ++step) told_applied.insert(RowId(w, record.run, step));
    }
    EXPECT_EQ(went_away, on_server0(w) ? 1 : 0);

    // Every insert answered as applied is in the database; nothing else is,
    // but for the one whose answer never came.
    const std::set<int> stored = RowsOf(w);
    std::vector<int> lost, unasked;
    std::set_difference(told_applied.begin(), told_applied.end(), stored.begin(), stored.end(),
                        std::back_inserter(lost));
    for (int id : stored) {
      if (!told_applied.contains(id) && !in_flight.contains(id)) unasked.push_back(id);
    }
    EXPECT_THAT(lost, ::testing::IsEmpty()) << "answered as applied, not in the database";
    EXPECT_THAT(unasked, ::testing::IsEmpty()) << "in the database, never answered as applied";
    EXPECT_GT(told_applied.size(), static_cast<std::size_t>(kStepsPerRun));
  }

  // A new client of the killed server's comes back through the other.
  ClientProcess again(MultiAddressCorbaloc({ports_[0], ports_[1]}));
  EXPECT_GE(again.Fetch("Provider1"), 4);
  EXPECT_EQ(ServerOf(again), 1);
  EXPECT_EQ(again.Release(), 0);
  // The survivor's count returns to its own client.
  EXPECT_EQ(test_support::WaitForClientCount(server(1), 1), 1);
  EXPECT_EQ(own1.Release(), 0);
  EXPECT_EQ(test_support::WaitForClientCount(server(1), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, MixedLoadKillTest, ::testing::Values(Store::kPostgres), StoreName);

}  // namespace
}  // namespace dravel::e2e
