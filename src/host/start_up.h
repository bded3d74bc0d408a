// The steps of the server's start that follow the ORB: the console window,
// its message loop and the end of the process.
#pragma once

#include <string>
#include <vector>

namespace dravel {

// A private copy of the command line as argc/argv. Qt and the ORB each take
// out of argv the options they know, so each gets a copy of the whole line.
class CommandLine {
 public:
  CommandLine(int argc, char** argv);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int& argc() { return argc_; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;  // into args_, then a null pointer
  int argc_;
};

// The line the server writes to standard error on SIGUSR1, for operators of
// a server run without a display: "Dravel5: ClientCount = N".
std::string StatusLine();

// Creates the console window Form1 (its FormCreate runs), shows it and runs
// the message loop until the window is closed, by the operator or by SIGTERM
// or SIGINT; a SIGUSR1 meanwhile writes StatusLine(). Returns the process's exit code, 0.
// REQUIRES: a QApplication exists; BlockQuitSignals() was called; the ORB is
// serving already.
int RunConsole();

}  // namespace dravel
