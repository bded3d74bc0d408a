// How a run tells what it found: its faults, its figures, and the server's
// own output when something went wrong.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "server_harness.h"
#include "worker_report.h"

namespace dravel::stress {

class Faults {
 public:
  void Add(std::string fault) { faults_.push_back(std::move(fault)); }
  void AddAll(const std::vector<std::string>& faults) { faults_.insert(faults_.end(), faults.begin(), faults.end()); }
  bool empty() const { return faults_.empty(); }

  // "<run>: PASSED", or "<run>: FAILED" and one fault a line. Whether it passed.
  bool Print(std::ostream& out, const std::string& run) const;

 private:
  std::vector<std::string> faults_;
};

// "  <label>: kind n, kind n" ("none" when empty).
void PrintCounts(std::ostream& out, const std::string& label, const std::map<std::string, long>& counts);

// "  latency: kind mean/max ms, ..." of the calls of each kind.
void PrintLatencies(std::ostream& out, const std::map<std::string, long>& calls,
                    const std::map<std::string, CallTimes>& times);

// The last lines of the server's output (sanitizer reports land there).
void PrintServerOutput(std::ostream& out, const std::string& output);

// Ends a run that cannot go on: adds `why` as a fault, stops the server (a
// server that does not end on SIGTERM is killed), and prints the faults and
// the server's output. Returns false.
bool AbandonRun(std::ostream& out, const std::string& run, Faults& faults, test_support::ServerProcess& server,
                const std::string& why);

}  // namespace dravel::stress
