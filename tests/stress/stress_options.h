// The command line of dravel-stress: the coordinator's options and those it
// hands each load client's worker process.
#pragma once

#include <string>
#include <vector>

namespace dravel::stress {

struct StressOptions {
  int clients = 0;         // load clients, each a worker process with its own server object; 0: no load run
  int seconds = 10;        // length of the load run
  int own_rows = 3;        // STUDENT rows each client edits alone
  int b0_rows = 60;        // rows of B0 in the demo data
  long cycles = 0;         // create/destroy cycles; 0: no cycle run
  int cycle_threads = 2;   // connections making cycles at once
  long warmup_cycles = 0;  // cycles before the first measurement; 0: a tenth of the cycles, at least 250
  double rss_limit_mb = -1; // allowed growth of resident memory from warm-up to end; -1: by build (cycle_run.cpp)
  bool check_rss = true;   // false: only descriptors are compared
  unsigned seed = 1;
};

// One load client, as the coordinator starts it.
struct WorkerOptions {
  std::string address;      // the factory's IOR or corbaloc
  int index = 0;            // the client's number, from 0
  int seconds = 10;
  int own_rows = 3;
  bool archiver = false;    // the one client that archives and restores
  unsigned seed = 1;
  std::vector<int> packet_rows;   // rows each of kPacketSources gives; -1: not checked
  std::vector<int> replace_rows;  // rows each of kReplacements gives; -1: not checked
};

// Throws std::invalid_argument with a message for a bad command line.
StressOptions ParseStressOptions(const std::vector<std::string>& args);
WorkerOptions ParseWorkerOptions(const std::vector<std::string>& args);
// The arguments that ParseWorkerOptions reads back.
std::vector<std::string> WorkerArguments(const WorkerOptions& options);

extern const char kUsage[];

}  // namespace dravel::stress
