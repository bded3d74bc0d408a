/*
 * Describes a failed remote call as an exception, and lets a test assert that a call failed in the
 * server and not in some other way.
 */
#include <cstdio>

#include "server_harness.h"

namespace dravel::test_support {

namespace {

// E_UNEXPECTED, the failure code of every failed operation.
constexpr std::uint32_t kUnexpected = 0x8000FFFF;

std::string Describe(const std::string& kind, std::uint32_t minor, bool completed) {
  char text[128];
  // A long kind is cut to fit here, but kind_ keeps it whole.
  std::snprintf(text, sizeof text, "%s (minor 0x%08x, completed %s)", kind.c_str(), static_cast<unsigned>(minor),
                completed ? "yes" : "no");
  return text;
}

}  // namespace

// The base class is built first, so Describe() reads `kind` before it is moved away.
CallFailed::CallFailed(std::string kind, std::uint32_t minor, bool completed)
    : std::runtime_error(Describe(kind, minor, completed)), kind_(std::move(kind)), minor_(minor),
      completed_(completed) {}

bool CallFailed::IsServerFailure() const { return kind_ == "UNKNOWN" && minor_ == kUnexpected && completed_; }

::testing::AssertionResult FailsOnServer(const std::function<void()>& call) {
  // Exceptions other than CallFailed pass through to the caller.
  try {
    call();
  } catch (const CallFailed& failure) {
    if (failure.IsServerFailure()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "failed otherwise: " << failure.what();
  }
  return ::testing::AssertionFailure() << "the call succeeded";
}

}  // namespace dravel::test_support
