// How a run of the client ends, and the failures that decide it.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace dravel::client {

// The exit codes (docs/CLIENT.md lists them for users).
enum ExitCode {
  kExitOk = 0,
  kExitUsage = 1,        // the command line is wrong; nothing or only earlier commands ran
  kExitUnreachable = 2,  // the server cannot be reached, or went away
  kExitFailed = 3,       // a call failed on the server, or a command could not be carried out
  kExitRefused = 4,      // edits were sent, and the server refused some of them
};

// A wrong command line: unknown command or option, a missing or malformed
// argument, a field the provider does not have. Exit code 1.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wrong command line within one command's arguments or options; the
// message then points to that command's help.
class CommandUsageError : public UsageError {
 public:
  CommandUsageError(const std::string& what, std::string command) : UsageError(what), command_(std::move(command)) {}
  const std::string& command() const { return command_; }

 private:
  std::string command_;
};

// A command that could not be carried out on this side: a file that cannot
// be read or written, no row matching --where, a packet that does not read.
// Exit code 3.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server's HTTP endpoint (status) cannot be reached. Exit code 2.
class EndpointUnreachable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server applied an edit packet but refused some of its changes (they
// have been printed already). Exit code 4.
class EditsRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace dravel::client
