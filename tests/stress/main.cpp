// dravel-stress: drives the real Dravel5 with many clients, and with many
// short-lived server objects, then checks what the server made of it.
// See README.md beside this file.
//
//   dravel-stress [options]      the runs (stress_options.cpp: kUsage)
//   dravel-stress worker ...     one load client (started by the load run)
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "client_orb.h"
#include "cycle_run.h"
#include "load_run.h"
#include "load_worker.h"
#include "stress_options.h"

namespace {

using namespace dravel::stress;

int RunChecks(const StressOptions& options) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  bool passed = true;
  if (options.clients > 0) passed = RunLoadCheck(options, self, std::cout) && passed;
  if (options.cycles > 0) passed = RunCycleCheck(options, std::cout) && passed;
  return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A worker or a server that has gone must not end this process with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool worker = !args.empty() && args[0] == "worker";
  if (worker) args.erase(args.begin());
  if (!worker && !args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  StressOptions options;
  WorkerOptions worker_options;
  try {
    if (worker) {
      worker_options = ParseWorkerOptions(args);
    } else {
      options = ParseStressOptions(args);
    }
  } catch (const std::invalid_argument& failure) {
    std::cerr << "dravel-stress: " << failure.what() << "\n" << kUsage;
    return 2;
  }
  if (worker) return RunWorker(worker_options);
  int exit_code = 1;
  try {
    exit_code = RunChecks(options);
  } catch (const std::exception& failure) {
    std::cerr << "dravel-stress: " << failure.what() << "\n";
  }
  dravel::test_support::ClientOrb()->destroy();
  return exit_code;
}
