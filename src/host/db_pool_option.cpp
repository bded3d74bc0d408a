/*
 * Overwrites the default limits with each value in turn, so the last one stays; earlier values
 * must still pass the range check: 1 to 10000 connections, 0 to 3600 seconds.
 */
#include "host/db_pool_option.h"

#include <chrono>

#include "host/option_values.h"

namespace dravel {

PoolLimits DbPoolOption(const std::vector<std::string>& args) {
  PoolLimits limits;
  for (const std::string& value : OptionValues(args, "--db-pool", "--db-pool needs a number of connections")) {
    limits.size = OptionNumber("--db-pool", value, 1, 10000);
  }
  for (const std::string& value : OptionValues(args, "--db-pool-wait", "--db-pool-wait needs a number of seconds")) {
    limits.wait = std::chrono::seconds(OptionNumber("--db-pool-wait", value, 0, 3600));
  }
  return limits;
}

}  // namespace dravel
