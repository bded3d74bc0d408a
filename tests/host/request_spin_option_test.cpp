// The wait for a connection's next request: the machine's default, values in
// both spellings, the last one counting, and the messages that stop a start.
#include <gmock/gmock.h>
#include <sched.h>

#include <string>
#include <thread>
#include <vector>

#include "host/request_spin_option.h"
#include "option_args.h"

namespace dravel {
namespace {

using ::testing::HasSubstr;
using option_tests::Args;
using option_tests::RefusalOf;

TEST(RequestSpinOptionTest, TakesTheWaitAndLeavesCoresToTheRest) {
  struct Case {
    std::vector<std::string> options;
    unsigned cores;
    long long wait_us;
    int threads;
  };
  const Case cases[] = {
      {{}, 1, 0, 0},                                // the client needs the only core: off
      {{}, 2, 50, 1},
      {{}, 4, 50, 1},
      {{}, 16, 50, 7},
      {{"--request-spin", "200"}, 1, 200, 1},       // asked for: one thread even on one core
      {{"--request-spin=0"}, 16, 0, 0},             // turned off
      {{"--request-spin=10", "--request-spin", "30"}, 8, 30, 3},
      {{"-ORBendPoint", "--request-spin", "--request-spin", "5"}, 4, 5, 1},  // an ORB option's value is its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " on " + std::to_string(c.cores) + " cores");
    const corba::RequestSpin spin = RequestSpinOption(Args(c.options), c.cores);
    EXPECT_EQ(spin.wait.count(), c.wait_us);
    EXPECT_EQ(spin.max_threads, c.threads);
  }
}

TEST(RequestSpinOptionTest, AWrongValueStopsTheStartWithItsReason) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--request-spin"}, "--request-spin needs a number of microseconds"},
      {{"--request-spin", "-1"}, "--request-spin takes a number from 0 to 10000, not '-1'"},
      {{"--request-spin", "10001"}, "not '10001'"},
      {{"--request-spin", "50us"}, "not '50us'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    EXPECT_THAT(RefusalOf([&] { RequestSpinOption(Args(c.options), 8); }), HasSubstr(c.message));
  }
}

// The cores are those the process may run on, not those the machine has.
TEST(RequestSpinOptionTest, CountsTheCoresOfTheProcesssAffinity) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  std::thread([first] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // this thread alone
    EXPECT_EQ(UsableCores(), 1u);
  }).join();
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&saved)));
}

}  // namespace
}  // namespace dravel
