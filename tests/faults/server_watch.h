// What the fault tests watch of the running server from outside: its client
// count (asked with SIGUSR1, answered on its standard error), its open file
// descriptors and the processor time it has used.
#pragma once

#include <chrono>
#include <string>

#include "server_harness.h"

namespace dravel::test_support {

class ServerWatch {
 public:
  // REQUIRES: `server` captures its output. Follows it across restarts.
  explicit ServerWatch(const ServerProcess& server) : server_(server) {}

  // Sends SIGUSR1 and returns N of the status line "Dravel5: ClientCount = N"
  // it writes. Throws std::runtime_error when no new line comes.
  int ClientCount() const;
  // Polls ClientCount() until it is `expected`; whether it got there. Then
  // checks that it stays there a moment: a server object destroyed twice
  // would take the count below a client still alive.
  bool ClientCountSettlesAt(int expected, std::chrono::milliseconds timeout = kProcessPatience) const;

  // Entries of /proc/PID/fd.
  int OpenFds() const;
  // OpenFds() once it has held still for a second: a server just started
  // still opens and closes files for a moment.
  int SteadyFds() const;
  // Polls OpenFds() until it is `expected`; whether it got there.
  bool OpenFdsSettleAt(int expected, std::chrono::milliseconds timeout = kProcessPatience) const;

  // User and system time used so far.
  std::chrono::milliseconds CpuTime() const;

  // The most resident memory the server has held (VmHWM), in KB, since it
  // started or since ResetPeakResident().
  long PeakResidentKb() const;
  // Starts the peak over at what it holds now.
  void ResetPeakResident() const;

 private:
  const ServerProcess& server_;
};

}  // namespace dravel::test_support
