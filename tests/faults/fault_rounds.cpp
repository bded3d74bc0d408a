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
  // Percent of the call; later rounds cycle through the same points. The
  // first strike comes as soon as the server is seen at work, so that a test
  // that expects at least one strike in the middle of a call gets it however
  // slow or fast the machine runs.
  static constexpr int kPercent[] = {0, 50, 20, 80, 5, 65, 35, 90, 10};
  const int percent = kPercent[round % (sizeof kPercent / sizeof kPercent[0])];
  return length * percent / 100;
}

}  // namespace dravel::test_support
