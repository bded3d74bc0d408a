/*
 * Turns the text of command-line arguments into numbers, lists, field assignments and file
 * contents. The functions share no state and do not depend on an order of calls. Malformed text
 * ends in UsageError, a file that cannot be read in CommandError.
 */
#include "client/option_values.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "client/client_errors.h"

namespace dravel::client {

std::int32_t NumberArg(std::string_view text, std::int32_t lowest, std::string_view what) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so `end` must have reached the end of
  // the text: "12x" gives 12 with `end` at the "x" and is refused. A number above the type's range
  // comes back as an error code.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest) {
    throw UsageError(std::string(what) + " is a whole number from " + std::to_string(lowest) + ", not \"" +
                     std::string(text) + "\"");
  }
  return value;
}

std::vector<std::string> ListArg(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The last part sets `start` one past the size, which ends the loop: "A, B" runs with `start` 0
  // and 2 and stops at 5.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view part = text.substr(start, comma - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) parts.emplace_back(part);
    start = comma + 1;
  }
  return parts;
}

std::vector<Assignment> AssignmentArgs(const CommandArgs& args, std::string_view value_option,
                                       std::string_view null_option) {
  std::vector<Assignment> assignments;
  for (const std::string& text : args.All(value_option)) assignments.push_back(ParseAssignment(text));
  for (const std::string& field : args.All(null_option)) {
    if (field.empty()) throw UsageError(std::string(null_option) + " needs a field name");
    assignments.push_back({field, std::nullopt});
  }
  return assignments;
}

std::string ReadFileArg(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CommandError("cannot read " + path);
  return content;
}

}  // namespace dravel::client
