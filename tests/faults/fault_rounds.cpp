#include "fault_rounds.h"

#include <cstdlib>
#include <string>

namespace dravel::test_support {

int EnvCount(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr) return fallback;
  try {
    const int value = std::stoi(text);
    return value > 0 ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

std::chrono::milliseconds StrikeDelay(int round, std::chrono::milliseconds length) {
  // Percent of the call; later rounds cycle through the same points.
  static constexpr int kPercent[] = {5, 50, 20, 80, 0, 65, 35, 90, 10};
  const int percent = kPercent[round % (sizeof kPercent / sizeof kPercent[0])];
  return length * percent / 100;
}

}  // namespace dravel::test_support
