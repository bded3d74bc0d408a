// dravel-client, the real command-line client, as a process of its own that
// a test can let finish or kill in the middle of a call.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "server_harness.h"

namespace dravel::test_support {

class ClientProgram {
 public:
  // Starts `dravel-client ARGS...` against `server` (its IOR). Its output
  // and error output go to files of its own.
  ClientProgram(const ServerProcess& server, const std::vector<std::string>& args);
  ClientProgram(const ClientProgram&) = delete;
  ClientProgram& operator=(const ClientProgram&) = delete;

  bool running() { return process_->Running(); }
  // SIGKILL, and reaps it; whether it was still running.
  bool Kill();
  // Its exit code once it has ended (-1 when it has not within `patience`).
  int Wait(std::chrono::milliseconds patience = kProcessPatience);
  std::string Out() const;
  std::string Err() const;

 private:
  TempDir dir_{"dravel-client-program"};
  std::unique_ptr<ChildProcess> process_;
};

struct ProgramRun {
  int exit_code = -1;
  std::string out, err;
};
// Runs dravel-client to its end.
ProgramRun RunClientProgram(const ServerProcess& server, const std::vector<std::string>& args,
                            std::chrono::milliseconds patience = kProcessPatience);

}  // namespace dravel::test_support
