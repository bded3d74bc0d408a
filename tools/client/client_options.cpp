/*
 * Parses the whole command line before anything runs. ParseGlobalOptions consumes the client's own
 * options and returns the index of the first command; ParseClientArgs then cuts the rest at each
 * "--" and turns each piece into an Invocation through FindCommand and ParseCommandArgs. A request
 * for help ends parsing at once with the text in options.help, so callers must look at that before
 * the invocations. Errors leave as UsageError, or as CommandUsageError once the command is known.
 */
#include "client/client_options.h"

#include <span>

#include "client/client_errors.h"
#include "client/commands.h"
#include "client/usage.h"

namespace dravel::client {

namespace {

constexpr std::string_view kSeparator = "--";

// Splits "--name=value"; `value` is set only when there is a "=".
std::string OptionName(const std::string& arg, std::optional<std::string>& value) {
  // Only the first "=" splits: "--server=a=b" gives the name "--server" and the value "a=b".
  const std::size_t equals = arg.find('=');
  if (equals == std::string::npos) return arg;
  value = arg.substr(equals + 1);
  return arg.substr(0, equals);
}

// An option before the first command that is not the client's own: often
// one of a command's, given before that command.
UsageError UnknownGlobalOption(const std::string& name) {
  for (const CommandSpec& command : Commands()) {
    for (const OptionSpec& option : command.options) {
      if (name == option.name) {
        return UsageError("unknown option " + name + ": it is an option of " + command.name +
                          " and goes after it (dravel-client " + command.name + " ... " + name + ")");
      }
    }
  }
  return UsageError("unknown option " + name + " (the client's own options come before the first command)");
}

// The client's own options, up to the first command; returns where that is.
std::size_t ParseGlobalOptions(const std::vector<std::string>& argv, ClientOptions& options) {
  std::size_t i = 1;
  while (i < argv.size()) {
    const std::string& arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = GeneralUsage();
      // Stops the scan; ParseClientArgs tests help before it compares this index with the size, so
      // no "no command given" follows.
      return argv.size();
    }
    if (!arg.starts_with("-")) return i;
    std::optional<std::string> inline_value;
    const std::string name = OptionName(arg, inline_value);
    // Fetches the option's value and also moves i past what was used: by 1 for "--name=value", by
    // 2 for "--name value". Nothing else in the loop advances i, so each accepted option must call
    // this exactly once.
    auto value = [&]() -> std::string {
      if (inline_value) {
        ++i;
        return *inline_value;
      }
      if (i + 1 >= argv.size()) throw UsageError(name + " needs a value");
      i += 2;
      return argv[i - 1];
    };
    if (name == "--server") {
      options.server = value();
    } else if (name == "--instance") {
      options.instance = value();
    } else if (name == "--tls-ca") {
      options.tls.ca_file = value();
    } else if (name == "--tls-cert") {
      options.tls.cert_file = value();
    } else if (name == "--tls-key") {
      options.tls.key_file = value();
    } else if (name.starts_with("-ORB")) {
      // Name and value go in as two entries, so "-ORBx=1" and "-ORBx 1" give the same list.
      options.orb_args.push_back(name);
      options.orb_args.push_back(value());
    } else {
      throw UnknownGlobalOption(name);
    }
  }
  return i;
}

// "help" or "help COMMAND".
std::string HelpFor(std::span<const std::string> args) {
  if (args.empty()) return GeneralUsage();
  const CommandSpec* command = FindCommand(args[0]);
  if (command == nullptr) throw UsageError("unknown command: " + args[0]);
  return CommandHelp(*command);
}

}  // namespace

ClientOptions ParseClientArgs(const std::vector<std::string>& argv) {
  ClientOptions options;
  options.orb_args.push_back(argv.empty() ? "dravel-client" : argv[0]);
  std::size_t i = ParseGlobalOptions(argv, options);
  if (options.help) return options;
  if (i >= argv.size()) throw UsageError("no command given");
  while (i < argv.size()) {
    // For "dravel-client fetch A -- status", i is 1 and end stops at 3, so args holds just "A";
    // the next round starts at i = 4. An empty piece, from a leading or doubled "--", is refused
    // below.
    std::size_t end = i;
    while (end < argv.size() && argv[end] != kSeparator) ++end;
    if (end == i) throw UsageError("a command is missing around \"--\"");
    const std::span<const std::string> args(argv.data() + i + 1, end - i - 1);
    if (argv[i] == "help") {
      options.help = HelpFor(args);
      return options;
    }
    const CommandSpec* command = FindCommand(argv[i]);
    if (command == nullptr) throw UsageError("unknown command: " + argv[i]);
    bool help = false;
    CommandArgs parsed;
    try {
      parsed = ParseCommandArgs(*command, args, help);
      if (!help && command->check != nullptr) command->check(parsed);
    } catch (const UsageError& failure) {
      throw CommandUsageError(failure.what(), command->name);
    }
    if (help) {
      options.help = CommandHelp(*command);
      return options;
    }
    // The stored pointer refers to an entry of the static table behind Commands(), so it outlives
    // the options.
    options.invocations.push_back({command, std::move(parsed)});
    i = end + 1;
    if (end + 1 == argv.size()) throw UsageError("a command is missing after the last \"--\"");
  }
  return options;
}

}  // namespace dravel::client
