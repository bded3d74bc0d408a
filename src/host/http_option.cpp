/*
 * Parses every value given, so a malformed earlier one fails the start even when a later one is
 * right.
 */
#include "host/http_option.h"

#include "host/option_values.h"

namespace dravel {

std::optional<metrics::HttpAddress> HttpOption(const std::vector<std::string>& args) {
  std::optional<metrics::HttpAddress> address;
  for (const std::string& value : OptionValues(args, "--http", "--http needs an address: ADDRESS:PORT")) {
    address = metrics::ParseHttpAddress(value);
  }
  return address;
}

}  // namespace dravel
