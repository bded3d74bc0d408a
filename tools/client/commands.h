// The table of the client's sub-commands.
#pragma once

#include <string_view>
#include <vector>

#include "client/command_spec.h"

namespace dravel::client {

// In the order help lists them.
const std::vector<CommandSpec>& Commands();
const CommandSpec* FindCommand(std::string_view name);

// The groups, each in a file of its own.
std::vector<CommandSpec> DataCommands();    // providers, fetch, sql, execute, params, request, rowrequest
std::vector<CommandSpec> EditCommands();    // insert, update, delete, apply
std::vector<CommandSpec> ServerCommands();  // announce, archive, restore, rebuild, sleep
std::vector<CommandSpec> StatusCommands();  // status

}  // namespace dravel::client
