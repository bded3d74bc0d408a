// The server's one option of its own, beside the ORB's "-ORB..." options
// (which go to the ORB unchanged): "--log-level LEVEL" or "--log-level=LEVEL",
// LEVEL one of quiet, failures (the default) and calls.
#pragma once

#include <string>
#include <vector>

#include "platform/log_level.h"

namespace dravel {

// The level the command line `args` (argv[0] first) gives; the last one given
// counts. The value of a "-ORB..." option is never taken for the option.
// Throws Error for a missing or unknown level: the start fails with its text.
LogLevel LogLevelOption(const std::vector<std::string>& args);

}  // namespace dravel
