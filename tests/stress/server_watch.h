// What can be seen of the running server from outside: the number of its
// live server objects (it writes "Dravel5: ClientCount = N" to its standard
// error on SIGUSR1) and its resident memory, descriptors and threads (/proc).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "server_harness.h"

namespace dravel::stress {

// ClientCount as the server reports it now. Throws std::runtime_error when no
// new status line comes within `patience`.
// REQUIRES: the server was started with capture_output.
int QueryClientCount(const test_support::ServerProcess& server,
                     std::chrono::milliseconds patience = test_support::kProcessPatience);

// Asks until the server reports `expected` or `patience` passes; the last
// value reported.
int WaitForClientCount(const test_support::ServerProcess& server, int expected, std::chrono::milliseconds patience);

struct ProcessFigures {
  long rss_kb = 0;   // VmRSS
  std::map<std::string, long> rss_kb_by_mapping;  // [heap], [stack], [anon], or the mapped file
  long fds = 0;      // entries of /proc/PID/fd
  long threads = 0;  // Threads
};

// Throws std::runtime_error when the process is gone.
ProcessFigures ReadProcessFigures(pid_t pid);
std::string Describe(const ProcessFigures& figures);
// The mappings whose resident memory grew most from `before` to `after`
// ("[heap] +5.1 MB, [anon] +2.0 MB"), for telling where growth lies.
std::string DescribeGrowth(const ProcessFigures& before, const ProcessFigures& after);

}  // namespace dravel::stress
