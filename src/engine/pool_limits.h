// How many connections the server keeps to each PostgreSQL alias, and how
// long a call waits for one when all are lent out (see docs/OPERATIONS.md,
// --db-pool and --db-pool-wait). One process-wide value behind its lock: the
// host sets it once at start-up, before any session connects; pools made
// after a change take the new value.
#pragma once

#include <chrono>

namespace dravel {

struct PoolLimits {
  int size = 20;                          // connections per alias, lent out or idle
  std::chrono::milliseconds wait{10000};  // at most this long for a free one
};

void SetPoolLimits(const PoolLimits& limits);
PoolLimits CurrentPoolLimits();

}  // namespace dravel
