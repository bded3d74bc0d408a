// The client's command line:
//   dravel-client [--server URL|IORFILE] [--instance NAME] [-ORBoption VALUE ...]
//                 COMMAND [ARGS...] [COMMAND [ARGS...]]...
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/commands.h"

namespace dravel::client {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Invocation {
  const CommandSpec* command;
  std::vector<std::string> args;
};

struct ClientOptions {
  std::optional<std::string> server;  // a corbaloc/IOR text or the path of an IOR file
  std::string instance;               // the instance name sent with CreateInstance
  std::vector<std::string> orb_args;  // argv[0] and the -ORB options
  std::vector<Invocation> invocations;
};

// Options come before the first command. A command takes its required
// arguments whatever they are, then its optional ones up to the next command
// name. Throws UsageError.
ClientOptions ParseClientArgs(const std::vector<std::string>& argv);

std::string UsageText();

}  // namespace dravel::client
