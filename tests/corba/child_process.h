// A program run by a test as a process of its own, with pipes to its
// standard input and output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dravel::corba_test {

using std::chrono::milliseconds;

class ChildProcess {
 public:
  // Starts argv[0] (a path) with the arguments. Its standard error is the test's.
  explicit ChildProcess(const std::vector<std::string>& argv);
  // Kills it (SIGKILL) if it still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of its output without the line break; nullopt at its end
  // or when none comes within `timeout`.
  std::optional<std::string> ReadLine(milliseconds timeout);
  // Everything it writes until it closes its output (or `timeout` passes).
  std::string ReadAll(milliseconds timeout);
  void WriteLine(const std::string& line);
  void CloseInput();

  void Signal(int signal_number);
  // Its exit code (128 + signal when killed), or nullopt if it still runs after `timeout`.
  std::optional<int> Wait(milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int input_ = -1;   // its standard input
  int output_ = -1;  // its standard output
  std::string buffered_;
  std::optional<int> exit_code_;
};

// Runs a program to its end: exit code and output.
struct RunResult {
  int exit_code = -1;
  std::string out;
};
RunResult Run(const std::vector<std::string>& argv, milliseconds timeout = milliseconds(60000));

}  // namespace dravel::corba_test
