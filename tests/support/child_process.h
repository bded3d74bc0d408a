// A program run by a test as a process of its own, with pipes to its
// standard input and output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravel::test_support {

using std::chrono::milliseconds;

// How the child is set up besides its arguments.
struct ChildOptions {
  std::string working_dir;  // empty: the test's current directory
  // Files that take its standard output / error (appended to, created when
  // missing). Empty: output goes to the pipe ReadLine() reads, standard error
  // to the test's own.
  std::string stdout_file;
  std::string stderr_file;
  // Environment variables set (or replaced) in the child; the rest of the
  // test's environment is inherited.
  std::vector<std::pair<std::string, std::string>> env;
};

class ChildProcess {
 public:
  // Starts argv[0] (a path) with the arguments. Throws std::runtime_error
  // when it cannot be started (a failed exec shows as exit code 127).
  explicit ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options = {});
  // Kills it (SIGKILL) if it still runs, and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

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
  // Whether it has not ended yet (reaps it when it has).
  bool Running() { return !Wait(milliseconds(0)).has_value(); }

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

}  // namespace dravel::test_support
