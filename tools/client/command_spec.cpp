/*
 * Splits one command's arguments into positional ones and options, guided by its CommandSpec.
 * ParseCommandArgs decides by form alone what is an option, then looks the name up in the spec,
 * which says whether a value must follow. Options are kept in the order given, repeats included;
 * Has, Last and All read that list later. The number of positional arguments is checked last, so a
 * faulty option is reported before a wrong count.
 */
#include "client/command_spec.h"

#include <algorithm>

#include "client/client_errors.h"

namespace dravel::client {

bool CommandArgs::Has(std::string_view name) const {
  for (const auto& [option, value] : options) {
    if (option == name) return true;
  }
  return false;
}

std::optional<std::string> CommandArgs::Last(std::string_view name) const {
  std::optional<std::string> last;
  for (const auto& [option, value] : options) {
    // No early exit: a later repeat overwrites an earlier one, so "--x=1 --x=2" gives "2".
    if (option == name) last = value;
  }
  return last;
}

std::vector<std::string> CommandArgs::All(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [option, value] : options) {
    if (option == name) values.push_back(value);
  }
  return values;
}

namespace {

const OptionSpec* FindOption(const CommandSpec& syntax, std::string_view name) {
  for (const OptionSpec& option : syntax.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// "--name" or "--name=value", the name of lower-case letters, digits and
// "-". Anything else is an argument, also when it begins with "--" (an SQL
// text that begins with a comment, say).
bool LooksLikeOption(const std::string& arg) {
  // The length test must come first, as it makes arg[2] readable. "--" alone, "-5" and "-- note"
  // all fail here and stay positional.
  if (arg.size() < 3 || !arg.starts_with("--") || arg[2] < 'a' || arg[2] > 'z') return false;
  // Without a "=", find gives npos and min turns it into the full length, so the whole argument is
  // checked. With one, the value's characters are free.
  const std::size_t end = std::min(arg.find('='), arg.size());
  for (std::size_t i = 2; i < end; ++i) {
    const char c = arg[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// "--where FIELD VALUE": a FIELD=VALUE option whose value lacks its "=" and
// is followed by an argument, which was meant to be its value.
bool IsSplitPair(const OptionSpec& option, const std::string& value, std::span<const std::string> rest) {
  // Only options whose help text shows a "=" are pairs. The caller must have ruled out flags,
  // whose value is a null pointer.
  if (std::string_view(option.value).find('=') == std::string_view::npos) return false;
  if (value.find('=') != std::string::npos || rest.empty()) return false;
  return rest.front() != "--" && !LooksLikeOption(rest.front());
}

}  // namespace

CommandArgs ParseCommandArgs(const CommandSpec& syntax, std::span<const std::string> args, bool& help) {
  help = false;
  // Scans everything before parsing, so help wins over any error in the other arguments.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") help = true;
  }
  CommandArgs parsed;
  if (help) return parsed;
  const std::string command = syntax.name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!LooksLikeOption(arg)) {
      parsed.positional.push_back(arg);
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* option = FindOption(syntax, name);
    if (option == nullptr) throw UsageError(command + " has no option " + name);
    if (option->value == nullptr) {
      if (equals != std::string::npos) throw UsageError(command + ": " + name + " takes no value");
      parsed.options.emplace_back(name, "");
    } else if (equals != std::string::npos) {
      parsed.options.emplace_back(name, arg.substr(equals + 1));
    } else {
      if (i + 1 >= args.size()) throw UsageError(command + ": " + name + " needs " + option->value);
      // The next argument is taken as the value whatever it looks like, even if it begins with
      // "--".
      const std::string& value = args[++i];
      // i already stands on the value, so the rest starts one further. For "--where P0 9" the
      // value is "P0" and the rest begins with "9", and the message suggests "--where P0=9". A
      // true result means the rest is not empty, which makes args[i + 1] valid below.
      if (IsSplitPair(*option, value, args.subspan(i + 1))) {
        throw UsageError(command + ": " + name + " takes " + option->value + " as one argument: write " + name + " " +
                         value + "=" + args[i + 1] + ", not " + name + " " + value + " " + args[i + 1]);
      }
      parsed.options.emplace_back(name, value);
    }
  }
  const int count = static_cast<int>(parsed.positional.size());
  // A negative max_args switches off the upper limit only; min_args still applies.
  if (count < syntax.min_args || (syntax.max_args >= 0 && count > syntax.max_args)) {
    throw UsageError(count < syntax.min_args ? command + " needs " + syntax.synopsis
                                           : command + ": too many arguments (" + syntax.synopsis + ")");
  }
  return parsed;
}

}  // namespace dravel::client
