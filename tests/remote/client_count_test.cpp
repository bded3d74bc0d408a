/*
 * Checks the count of live TDravel objects and the notices its listener gets. The count is shared
 * by the whole process, so each test resets it first.
 */
#include "remote/client_count.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "remote/dravel.h"

namespace dravel {
namespace {

TEST(ClientCount, NeverBelowZeroAndResetSequence) {
  ResetClientCount();
  std::vector<std::pair<int, ClientCountChange>> shown;
  SetClientCountListener([&](std::int32_t n, ClientCountChange c) { shown.emplace_back(n, c); });
  {
    auto a = std::make_unique<TDravel>();
    auto b = std::make_unique<TDravel>();
    EXPECT_EQ(CurrentClientCount(), 2);
    ResetClientCount();  // "Клиентов-0" while two objects live
    auto c = std::make_unique<TDravel>();
    EXPECT_EQ(CurrentClientCount(), 1);
  }
  // The listener holds a reference to `shown`, so it is removed before that vector goes away.
  SetClientCountListener(nullptr);
  using C = ClientCountChange;
  // The reset gives no notice, so the third object shows 1 again. Three destructions follow: the
  // first reaches 0, the others stay there but are still reported.
  const std::vector<std::pair<int, ClientCountChange>> expected = {
      {1, C::kCreated}, {2, C::kCreated}, {1, C::kCreated}, {0, C::kDestroyed}, {0, C::kDestroyed}, {0, C::kDestroyed}};
  EXPECT_EQ(shown, expected);
}

TEST(ClientCount, ConcurrentChangesAreNotLost) {
  ResetClientCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      // Each thread adds before it subtracts, so the floor at zero is never met and the total is
      // exactly 4 * (1000 - 500).
      for (int i = 0; i < 1000; ++i) IncClientCount();
      for (int i = 0; i < 500; ++i) DecClientCount();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(CurrentClientCount(), 2000);
}

}  // namespace
}  // namespace dravel
