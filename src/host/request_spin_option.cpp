/*
 * Turns the command line's --request-spin values into a polling wait for a given number of cores,
 * and counts the cores this process may use.
 */
#include "host/request_spin_option.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/option_values.h"

namespace dravel {

corba::RequestSpin RequestSpinOption(const std::vector<std::string>& args, unsigned cores) {
  corba::RequestSpin spin = corba::DefaultRequestSpin(cores);
  const int most = static_cast<int>(corba::kMaxRequestSpin.count());
  for (const std::string& value :
       OptionValues(args, "--request-spin", "--request-spin needs a number of microseconds")) {
    // Every value is checked, so a malformed one throws even when a good one follows it.
    spin = corba::RequestSpinOf(std::chrono::microseconds(OptionNumber("--request-spin", value, 0, most)), cores);
  }
  return spin;
}

unsigned UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  // hardware_concurrency may return 0 when it cannot tell, hence the floor of 1.
  return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace dravel
