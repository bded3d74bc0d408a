// The client's commands: one table, each entry a name, its arguments and the
// call it makes on the server object. Adding a command is adding a row.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Dravel5.hh"

namespace dravel::client {

// A command that failed on this side (a file that cannot be read, a number
// that is not one).
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandContext {
  Dravel5::IDravel_ptr object;
  std::ostream& out;
};

struct CommandSpec {
  const char* name;
  int min_args;
  int max_args;
  const char* args;  // as the usage text shows them
  const char* help;
  // Throws CORBA exceptions for a failed call, CommandError for a local failure.
  void (*run)(CommandContext& context, const std::vector<std::string>& args);
};

const std::vector<CommandSpec>& Commands();
const CommandSpec* FindCommand(std::string_view name);

}  // namespace dravel::client
