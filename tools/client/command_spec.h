// What a sub-command is: its name, its arguments and options, its help, and
// the work it does on the server object. The table of all of them is in
// commands.cpp; each group of commands lives in a file of its own.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/server_calls.h"

namespace dravel::client {

struct OptionSpec {
  const char* name;   // "--where"
  const char* value;  // as help shows it ("FIELD=VALUE"); nullptr for a flag
  const char* help;
};

// One command's arguments as given: positional ones, and options in order.
struct CommandArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // a flag's value is ""

  bool Has(std::string_view name) const;
  // The value of the last one given.
  std::optional<std::string> Last(std::string_view name) const;
  // Every value given, in order.
  std::vector<std::string> All(std::string_view name) const;
};

// What a command works with while it runs.
struct CommandContext {
  ServerCalls& server;
  std::ostream& out;
  std::ostream& err;
  bool out_is_terminal = false;  // decides the default format of fetch
  bool err_is_terminal = false;  // decides whether long fetches show progress
};

struct CommandSpec {
  const char* name;
  const char* synopsis;     // the arguments, as usage shows them
  const char* summary;      // one line
  const char* description;  // further lines for --help ("" for none)
  int min_args;             // positional arguments
  int max_args;             // -1: any number
  std::vector<OptionSpec> options;
  // Checks what can be checked before the server is reached, so that a wrong
  // command line runs nothing. Throws UsageError. May be null.
  void (*check)(const CommandArgs& args);
  // Does the work. Throws UsageError, CommandError, EditsRefused, or the
  // CORBA exception of a failed call.
  void (*run)(CommandContext& context, const CommandArgs& args);
  // false: the command does not call the server object (context.server is
  // then nil), so none is asked for when only such commands run.
  bool uses_server = true;
};

// The arguments of one command (after its name). "--name value" and
// "--name=value" give an option (the name in lower-case letters, digits and
// "-"); an unknown one is refused. Every other argument is positional. Throws UsageError for an unknown option, a missing option value or
// the wrong number of positional arguments. `help` is set (and nothing else
// checked) when --help is among them.
CommandArgs ParseCommandArgs(const CommandSpec& syntax, std::span<const std::string> args, bool& help);

}  // namespace dravel::client
