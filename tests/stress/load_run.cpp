/*
 * Prepares a working directory, starts a server on it and one worker process per client, releases
 * the workers together and then checks what they left behind. The order matters: the client count
 * is taken while all are connected and idle, tables and log are read once the workers have ended,
 * and the files' integrity is checked after the server has stopped. Checks add to one fault list
 * instead of stopping, so a single run shows everything that went wrong.
 */
#include "load_run.h"

#include <chrono>
#include <iomanip>
#include <memory>

#include "connection_log.h"
#include "database_files.h"
#include "edit_chains.h"
#include "load_plan.h"
#include "load_setup.h"
#include "process_figures.h"
#include "server_harness.h"
#include "server_status.h"
#include "stress_report.h"
#include "worker_report.h"

namespace dravel::stress {

namespace {

using std::chrono::milliseconds;
using test_support::ChildProcess;
using test_support::kProcessPatience;

using Workers = std::vector<std::unique_ptr<ChildProcess>>;

// Each worker is this same program run again with "worker" as its first argument. All get the same
// seed and differ by index, and only client 0 archives, so archive and restore requests come from
// one client in turn.
Workers StartWorkers(const StressOptions& options, const LoadSetup& setup, const std::string& address,
                     const std::filesystem::path& self) {
  Workers workers;
  for (int index = 0; index < options.clients; ++index) {
    WorkerOptions worker;
    worker.address = address;
    worker.index = index;
    worker.seconds = options.seconds;
    worker.own_rows = options.own_rows;
    worker.archiver = index == 0;
    worker.seed = options.seed;
    worker.packet_rows = setup.packet_rows;
    worker.replace_rows = setup.replace_rows;
    std::vector<std::string> argv = {self.string(), "worker"};
    for (std::string& arg : WorkerArguments(worker)) argv.push_back(std::move(arg));
    workers.push_back(std::make_unique<ChildProcess>(argv));
  }
  return workers;
}

// Waits for every worker's "ready": all server objects exist.
void AwaitReady(Workers& workers, Faults& faults) {
  for (std::size_t i = 0; i < workers.size(); ++i) {
    const std::optional<std::string> line = workers[i]->ReadLine(kProcessPatience);
    // No answer in time is an empty optional, which also differs from "ready".
    if (line != "ready") faults.Add("client " + std::to_string(i) + " got no server object (" + line.value_or("no answer") + ")");
  }
}

// Every worker's report; a worker that ends without a whole report or with
// another exit code than 0 is a fault.
WorkerReport CollectReports(Workers& workers, int seconds, Faults& faults) {
  WorkerReport total;
  // The workers run side by side, so the wait must cover the whole run as well as the usual
  // patience.
  const milliseconds patience = std::chrono::seconds(seconds) + kProcessPatience;
  for (std::size_t i = 0; i < workers.size(); ++i) {
    const WorkerReport report = ParseReport(workers[i]->ReadAll(patience));
    const std::optional<int> exit_code = workers[i]->Wait(kProcessPatience);
    if (!report.complete) faults.Add("client " + std::to_string(i) + " ended without its report");
    // An empty optional is unequal to 0, so a worker that is still running is a fault too.
    if (exit_code != 0) {
      faults.Add("client " + std::to_string(i) + " ended with exit code " +
                 (exit_code ? std::to_string(*exit_code) : std::string("none (still running)")));
    }
    // Even an incomplete report is merged, so the edits it does list still take part in the chain
    // check.
    total.Merge(report);
  }
  return total;
}

// Gives one fault per kind, with the notes kept for it as examples. Conflicts are held in a map of
// their own and do not count as failures.
void CheckCallFailures(const WorkerReport& total, Faults& faults) {
  for (const auto& [kind, count] : total.errors) {
    std::string line = std::to_string(count) + " failures of kind " + kind;
    const auto notes = total.notes.find(kind);
    if (notes != total.notes.end()) {
      for (const std::string& note : notes->second) line += "\n      e.g. " + note;
    }
    faults.Add(line);
  }
}

long EditsOf(const std::vector<Edit>& edits, const char* table) {
  long count = 0;
  for (const Edit& edit : edits) count += edit.table == table;
  return count;
}

// The run from the workers' start to the checks; exceptions are the caller's.
bool DriveAndCheck(const StressOptions& options, const std::filesystem::path& self, const test_support::WorkDir& dir,
                   const LoadSetup& setup, test_support::ServerProcess& server, Faults& faults, std::ostream& out) {
  Workers workers = StartWorkers(options, setup, server.ior(), self);
  AwaitReady(workers, faults);
  // No worker has been told to go yet, so giving up here leaves no half-done load to check.
  if (!faults.empty()) {
    PrintServerOutput(out, server.Stderr());
    return faults.Print(out, "load run");
  }
  const int during = test_support::AskClientCount(server);
  if (during != options.clients) {
    faults.Add("ClientCount is " + std::to_string(during) + " while " + std::to_string(options.clients) + " clients are connected");
  }

  // The clock runs until the last report is in and its worker has ended, so the printed duration
  // is somewhat longer than the seconds asked for and the calls per second somewhat lower.
  const auto start = std::chrono::steady_clock::now();
  for (auto& worker : workers) worker->WriteLine("go");
  const WorkerReport total = CollectReports(workers, options.seconds, faults);
  const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Waits instead of asking once, since the server may notice closed connections a little after
  // the workers end.
  const int after = test_support::WaitForClientCount(server, 0);
  if (after != 0) faults.Add("ClientCount is " + std::to_string(after) + " after all clients have gone");

  CheckCallFailures(total, faults);
  ChainFigures chains;
  // Covers own and shared rows in one pass, because the key of a chain includes the table name.
  // With the workers gone, no edit of theirs can slip in between their reports and this read.
  faults.AddAll(CheckEditChains(total.edits, total.refused, setup.initial, ReadEditedValues(dir, setup.initial), &chains));
  const TextLines log = SplitLines(dir.Read("List.txt"));
  faults.AddAll(CheckConnectionLog(log, setup.log_lines, setup.registry, total.checks));

  const std::string server_output = server.Stderr();
  const int exit_code = server.Stop();
  if (exit_code != 0) faults.Add("the server ended with exit code " + std::to_string(exit_code));
  const auto files = FindDatabaseFiles(dir.path());
  for (const auto& file : files) {
    const std::string integrity = IntegrityOf(file);
    if (integrity != "ok") faults.Add("integrity of " + std::filesystem::relative(file, dir.path()).string() + ": " + integrity);
  }

  out << std::fixed << std::setprecision(1);
  out << "  duration:   " << duration << " s, " << total.TotalCalls() << " calls, "
      << total.TotalCalls() / duration << " calls/s\n";
  PrintCounts(out, "calls", total.calls);
  PrintCounts(out, "errors", total.errors);
  PrintCounts(out, "conflicts", total.conflicts);
  PrintLatencies(out, total.calls, total.times);
  out << "  edits:      own rows " << EditsOf(total.edits, kOwnTable) << ", shared rows " << EditsOf(total.edits, kSharedTable)
      << " taken (" << chains.rows << " rows); " << total.refused.size() << " refused as changed by another user\n";
  out << "  ws-checks:  " << total.checks.size() << "; List.txt holds " << log.size() << " lines\n";
  out << "  ClientCount: " << during << " while the clients ran, " << after << " after\n";
  out << "  databases:  " << files.size() << " files checked; server exit code " << exit_code << "\n";
  // The server's output is shown only when there is a fault to explain.
  if (!faults.empty()) PrintServerOutput(out, server_output);
  return faults.Print(out, "load run");
}

}  // namespace

// Exceptions from the preparation or the server's start go to the caller; later ones end as an
// abandoned run.
bool RunLoadCheck(const StressOptions& options, const std::filesystem::path& self, std::ostream& out) {
  out << "load run: " << options.clients << " clients for " << options.seconds << " s\n" << std::flush;
  Faults faults;
  test_support::WorkDir dir(options.b0_rows);
  // Must come before the server starts, because the rows the clients edit are added and counted
  // here. The server is declared after the directory and is therefore destroyed before it.
  const LoadSetup setup = PrepareLoad(dir, options);
  test_support::ServerProcess server(dir);
  // The fault list and the server live outside the try block, so the handler can still report the
  // faults found before the exception.
  try {
    return DriveAndCheck(options, self, dir, setup, server, faults, out);
  } catch (const std::exception& failure) {
    return AbandonRun(out, "load run", faults, server, failure.what());
  }
}

}  // namespace dravel::stress
