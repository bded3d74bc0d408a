/*
 * Builds the command table once, on first use, by joining the groups in help order; FindCommand
 * searches it and returns pointers that stay valid because the table never changes.
 */
#include "client/commands.h"

namespace dravel::client {

const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = [] {
    std::vector<CommandSpec> all = DataCommands();
    for (auto group : {EditCommands(), ServerCommands(), StatusCommands()}) all.insert(all.end(), group.begin(), group.end());
    return all;
  }();
  return commands;
}

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : Commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

}  // namespace dravel::client
