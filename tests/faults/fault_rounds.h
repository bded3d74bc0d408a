// How often and when the fault tests strike. A short run by default; a longer
// one on demand through the environment (see README.md):
//   DRAVEL_FAULT_ROUNDS   rounds of each fault (default 3)
//   DRAVEL_FAULT_B0_ROWS  rows of B0 where a test needs a big table (default 3000)
#pragma once

#include <chrono>

namespace dravel::test_support {

// A positive number from the environment variable `name`, else `fallback`.
int EnvCount(const char* name, int fallback);

// Liveness bound for a request whose length grows with DRAVEL_FAULT_B0_ROWS:
// a fetch of all of B0 under the sanitizers, say.
inline constexpr std::chrono::minutes kLongCallPatience(20);

inline int FaultRounds() { return EnvCount("DRAVEL_FAULT_ROUNDS", 3); }
inline int BigB0Rows() { return EnvCount("DRAVEL_FAULT_B0_ROWS", 3000); }

// How long after the server was seen at work round `round` strikes, for a
// call that lasts `length` from then on: from at once to near its end, a
// different point each round.
std::chrono::milliseconds StrikeDelay(int round, std::chrono::milliseconds length);

}  // namespace dravel::test_support
