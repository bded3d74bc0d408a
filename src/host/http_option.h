// "--http ADDRESS:PORT" (or "--http=ADDRESS:PORT"): where the server serves
// its metrics and status page (docs/OPERATIONS.md). Off when not given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "metrics/http_address.h"

namespace dravel {

// The address the command line `args` (argv[0] first) gives; the last one
// given counts. Throws Error for a missing value or one that is not HOST:PORT.
std::optional<metrics::HttpAddress> HttpOption(const std::vector<std::string>& args);

}  // namespace dravel
