#include "host/option_values.h"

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
      values.push_back(arg.substr(option.size() + 1));
    }
  }
  return values;
}

}  // namespace dravel
