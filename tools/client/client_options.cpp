#include "client/client_options.h"

#include <iomanip>
#include <sstream>

namespace dravel::client {

ClientOptions ParseClientArgs(const std::vector<std::string>& argv) {
  ClientOptions options;
  options.orb_args.push_back(argv.empty() ? "dravel-client" : argv[0]);
  std::size_t i = 1;
  auto value_of = [&](const std::string& option) {
    if (i + 1 >= argv.size()) throw UsageError(option + " needs a value");
    i += 2;
    return argv[i - 1];
  };
  while (i < argv.size() && FindCommand(argv[i]) == nullptr) {
    const std::string& arg = argv[i];
    if (arg == "--server") {
      options.server = value_of(arg);
    } else if (arg == "--instance") {
      options.instance = value_of(arg);
    } else if (arg.rfind("-ORB", 0) == 0) {
      const std::string value = value_of(arg);
      options.orb_args.push_back(arg);
      options.orb_args.push_back(value);
    } else {
      throw UsageError("unknown command: " + arg);
    }
  }
  while (i < argv.size()) {
    const CommandSpec* command = FindCommand(argv[i]);
    if (command == nullptr) throw UsageError("unknown command: " + argv[i]);
    ++i;
    Invocation invocation{command, {}};
    for (int n = 0; n < command->min_args; ++n, ++i) {
      if (i >= argv.size()) throw UsageError(std::string(command->name) + " needs " + command->args);
      invocation.args.push_back(argv[i]);
    }
    for (int n = command->min_args; n < command->max_args && i < argv.size() && FindCommand(argv[i]) == nullptr;
         ++n, ++i) {
      invocation.args.push_back(argv[i]);
    }
    options.invocations.push_back(std::move(invocation));
  }
  if (options.invocations.empty()) throw UsageError("no command given");
  return options;
}

std::string UsageText() {
  std::ostringstream text;
  text << "usage: dravel-client [--server URL|IORFILE] [--instance NAME] [-ORBoption VALUE ...]\n"
          "                     COMMAND [ARGS...] [COMMAND [ARGS...]]...\n"
          "The server is --server, else $DRAVEL_SERVER, else corbaloc::1.2@127.0.0.1:5905/DravelFactory.\n"
          "The commands run in order on one server object:\n";
  for (const CommandSpec& command : Commands()) {
    text << "  " << std::left << std::setw(36) << (std::string(command.name) + " " + command.args) << command.help
         << '\n';
  }
  text << "Exit codes: 0 done, 1 usage, 2 server unreachable, 3 a command failed.\n";
  return text.str();
}

}  // namespace dravel::client
