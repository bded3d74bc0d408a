// The client's command line:
//
//   dravel-client [--server URL|IORFILE] [--instance NAME]
//                 [--tls-ca FILE [--tls-cert FILE [--tls-key FILE]]] [-ORBoption VALUE]...
//                 COMMAND [ARGS...] [-- COMMAND [ARGS...]]...
//
// Options before the first command are the client's own; "--" standing
// alone separates commands, which run in order on one server object.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "client/client_tls.h"
#include "client/command_spec.h"

namespace dravel::client {

struct Invocation {
  const CommandSpec* command;
  CommandArgs args;
};

struct ClientOptions {
  std::optional<std::string> server;  // a corbaloc/corbaname/IOR text, or the path of an IOR file
  std::string instance;               // the instance name sent with CreateInstance
  TlsOptions tls;                     // --tls-ca, --tls-cert, --tls-key
  std::vector<std::string> orb_args;  // argv[0] and the -ORB options
  std::vector<Invocation> invocations;
  // Set when help was asked for (--help, help [COMMAND], COMMAND --help):
  // the text to print; nothing runs then.
  std::optional<std::string> help;
};

// Throws UsageError. Every command's arguments are checked (CommandSpec::check)
// before anything runs.
ClientOptions ParseClientArgs(const std::vector<std::string>& argv);

}  // namespace dravel::client
