// The client's help texts.
#pragma once

#include <string>

#include "client/command_spec.h"

namespace dravel::client {

// The command line, the commands with a line each, the exit codes.
std::string GeneralUsage();
// One command: synopsis, description, options.
std::string CommandHelp(const CommandSpec& command);

}  // namespace dravel::client
