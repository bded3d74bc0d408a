// The pool options: the defaults, values in both spellings, the last one
// counting, and the messages that stop a start.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "host/db_pool_option.h"
#include "option_args.h"

namespace dravel {
namespace {

using ::testing::HasSubstr;
using option_tests::Args;
using option_tests::RefusalOf;

TEST(DbPoolOptionTest, TakesSizeAndWaitWithDefaultsForWhatIsNotGiven) {
  struct Case {
    std::vector<std::string> options;
    int size;
    // The option is given in seconds but the limit is compared in milliseconds: a wait of 3 is
    // expected back as 3000.
    long long wait_ms;
  };
  // In the last row -ORBendPoint takes the first --db-pool as its value, so the second one is the
  // option and reads 4.
  const Case cases[] = {
      {{}, 20, 10000},
      {{"--db-pool", "2"}, 2, 10000},
      {{"--db-pool-wait=0"}, 20, 0},
      {{"--db-pool=5", "--db-pool-wait", "3", "--db-pool", "7"}, 7, 3000},
      {{"-ORBendPoint", "--db-pool", "--db-pool", "4"}, 4, 10000},  // an ORB option's value is its own
  };
  for (const Case& c : cases) {
    // EXPECT failures do not end the loop, so the trace tells which row failed.
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const PoolLimits limits = DbPoolOption(Args(c.options));
    EXPECT_EQ(limits.size, c.size);
    EXPECT_EQ(limits.wait.count(), c.wait_ms);
  }
}

TEST(DbPoolOptionTest, AWrongValueStopsTheStartWithItsReason) {
  struct Case {
    std::vector<std::string> options;
    // Matched as a substring, so a row may give just the telling part, as "not 'twenty'" does.
    std::string message;
  };
  // Zero is refused as a size, though it is a valid wait; an option at the end of the list lacks
  // its value.
  const Case cases[] = {
      {{"--db-pool"}, "--db-pool needs a number of connections"},
      {{"--db-pool", "0"}, "--db-pool takes a number from 1 to 10000, not '0'"},
      {{"--db-pool", "twenty"}, "not 'twenty'"},
      {{"--db-pool-wait", "-1"}, "--db-pool-wait takes a number from 0 to 3600"},
      {{"--db-pool-wait"}, "--db-pool-wait needs a number of seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    EXPECT_THAT(RefusalOf([&] { DbPoolOption(Args(c.options)); }), HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace dravel
