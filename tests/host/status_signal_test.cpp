// SIGUSR1 makes the running server write its client count to standard error
// and go on serving.
#include <signal.h>

#include <string>

#include "server_harness.h"

namespace dravel::test_support {
namespace {

class StatusSignalTest : public ServerTest {
 protected:
  // Sends SIGUSR1 and waits for the next status line; returns its count, or
  // -1 when none came.
  int AskClientCount() {
    const std::string before = server().Stderr();
    if (kill(server().pid(), SIGUSR1) != 0) return -1;
    const std::string marker = "Dravel5: ClientCount = ";
    int count = -1;
    WaitUntil([&] {
      const std::string now = server().Stderr();
      const size_t at = now.find(marker, before.size() > 0 ? before.size() - 1 : 0);
      if (at == std::string::npos || now.find('\n', at) == std::string::npos) return false;
      count = std::stoi(now.substr(at + marker.size()));
      return true;
    });
    return count;
  }
};

TEST_F(StatusSignalTest, LineFollowsClientsComingAndGoingAndTheServerServesOn) {
  EXPECT_EQ(AskClientCount(), 0);
  ClientProcess first(server().corbaloc());
  ClientProcess second(server().corbaloc());
  EXPECT_EQ(AskClientCount(), 2);
  EXPECT_EQ(first.Release(), 0);
  second.Kill();
  ASSERT_TRUE(WaitUntil([&] { return AskClientCount() == 0; }));

  ClientProcess third(server().corbaloc());
  EXPECT_GT(third.ProviderCount(), 0u);
  EXPECT_TRUE(server().running());
}

}  // namespace
}  // namespace dravel::test_support
