// "--db-pool N" and "--db-pool-wait SECONDS" (or "--name=value"): the pool of
// connections the server keeps to each PostgreSQL alias, and how long a call
// waits for one (docs/OPERATIONS.md). The last value given counts.
#pragma once

#include <string>
#include <vector>

#include "engine/pool_limits.h"

namespace dravel {

// The limits the command line `args` (argv[0] first) gives; the defaults
// (20 connections, 10 s) for what it does not. Throws Error for a missing or
// malformed value.
PoolLimits DbPoolOption(const std::vector<std::string>& args);

}  // namespace dravel
