/*
 * Fills message templates and punctuates the text of error boxes.
 */
#include "platform/errors.h"

namespace dravel {

std::string FormatMessage(std::string_view pattern, std::string_view arg) {
  // The braces select the initializer_list overload; a bare `arg` would call this function again
  // without end.
  return FormatMessage(pattern, {arg});
}

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Only the pattern is scanned: a "%s" inside an argument is copied as it stands.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next != args.end()) {
      out.append(*next++);
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Compared as unsigned bytes: every Cyrillic letter of Windows-1251 comes after ".".
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text.push_back('.');
  }
  return text;
}

}  // namespace dravel
