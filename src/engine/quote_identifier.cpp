/*
 * Wraps a name in double quotes and doubles inner ones: a"b becomes "a""b".
 */
#include "engine/quote_identifier.h"

namespace dravel {

std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace dravel
