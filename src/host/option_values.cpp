/*
 * Reads a repeatable option's values off the command line and turns a value into a bounded whole
 * number; repeats are kept in order, so the caller decides which one counts.
 */
#include "host/option_values.h"

#include <charconv>

#include "platform/errors.h"

namespace dravel {

namespace {
constexpr std::string_view kOrbPrefix = "-ORB";
}  // namespace

std::vector<std::string> OptionValues(const std::vector<std::string>& args, std::string_view option,
                                      const std::string& missing_text) {
  std::vector<std::string> values;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with(kOrbPrefix)) {
      ++i;  // its value
    } else if (arg == option) {
      if (++i == args.size()) throw Error(missing_text);
      values.push_back(args[i]);
    } else if (arg.starts_with(option) && arg[option.size()] == '=') {
      // An equal argument was taken above, so this one is longer than the option and the index
      // stays inside it: "--log-level=calls" gives "calls", "--log-levels" nothing.
      values.push_back(arg.substr(option.size() + 1));
    }
  }
  return values;
}

int OptionNumber(const std::string& option, const std::string& value, int low, int high) {
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // from_chars stops at the first character that does not fit, so "12x" parses as 12 and only the
  // end check refuses it; an empty or overflowing text sets the error.
  if (error != std::errc() || end != value.data() + value.size() || number < low || number > high) {
    throw Error(option + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                value + "'");
  }
  return number;
}

}  // namespace dravel
