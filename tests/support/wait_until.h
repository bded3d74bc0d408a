// Polling for a condition that another process or thread makes true.
#pragma once

#include <chrono>
#include <thread>

namespace dravel::test_support {

// Polls `condition` until it holds or `timeout` passes; whether it held.
// The timeout is a liveness bound, not a measurement.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace dravel::test_support
