// The server's status line: on SIGUSR1 it writes "Dravel5: ClientCount = N"
// (N its live server objects) to its standard error.
#pragma once

#include <chrono>

#include "server_harness.h"

namespace dravel::test_support {

// Sends SIGUSR1 and returns N of the new status line. Throws
// std::runtime_error when no new line comes within `patience` or the server
// has ended. REQUIRES: the server was started with capture_output.
int AskClientCount(const ServerProcess& server, std::chrono::milliseconds patience = kProcessPatience);

// Asks every 100 ms until the server reports `expected` or `patience` passes;
// the last value reported.
int WaitForClientCount(const ServerProcess& server, int expected, std::chrono::milliseconds patience = kProcessPatience);

}  // namespace dravel::test_support
