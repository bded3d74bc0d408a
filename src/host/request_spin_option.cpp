#include "host/request_spin_option.h"

#include <chrono>

#include "host/option_values.h"

namespace dravel {

corba::RequestSpin RequestSpinOption(const std::vector<std::string>& args, unsigned cores) {
  corba::RequestSpin spin = corba::DefaultRequestSpin(cores);
  const int most = static_cast<int>(corba::kMaxRequestSpin.count());
  for (const std::string& value :
       OptionValues(args, "--request-spin", "--request-spin needs a number of microseconds")) {
    spin = corba::RequestSpinOf(std::chrono::microseconds(OptionNumber("--request-spin", value, 0, most)), cores);
  }
  return spin;
}

}  // namespace dravel
