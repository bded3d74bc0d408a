#include "engine/table_file_names.h"

#include <vector>

#include "engine/names.h"
#include "engine/quote_identifier.h"
#include "engine/sql_tokens.h"
#include "engine/storage.h"

namespace dravel {
namespace {

bool IsTableFileName(const std::string& name) {
  return name.size() > 3 && SameName(std::string_view(name).substr(name.size() - 3), ".DB");
}

// A quick look for `.DB"` (any case), so that texts without a table file name
// (nearly all) are not read token by token.
bool MayHoldTableFileName(std::string_view utf8) {
  for (size_t quote = utf8.find('"', 3); quote != std::string_view::npos; quote = utf8.find('"', quote + 1)) {
    if (SameName(utf8.substr(quote - 3, 3), ".DB")) return true;
  }
  return false;
}

}  // namespace

std::string WithTableNames(std::string_view utf8, const std::function<std::string(const std::string&)>& name) {
  if (!name && !MayHoldTableFileName(utf8)) return std::string(utf8);
  std::vector<SqlToken> tokens = TokenizeSql(utf8);
  std::string out;
  size_t copied = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const SqlToken& t = tokens[i];
    if (t.type != SqlTokenType::kName) continue;
    std::string unquoted = t.text;
    size_t begin = t.begin;
    if (IsTableFileName(unquoted)) {
      unquoted = TableNameOfFile(unquoted);
      // DB."B0.DB": the alias goes; the connection is its database already.
      if (i >= 2 && tokens[i - 1].Is('.') && tokens[i - 2].type == SqlTokenType::kWord &&
          tokens[i - 2].begin >= copied) {
        begin = tokens[i - 2].begin;
      }
    } else if (!name) {
      continue;
    }
    out.append(utf8.substr(copied, begin - copied));
    out += QuoteIdentifier(name ? name(unquoted) : unquoted);
    copied = t.end;
  }
  if (copied == 0) return std::string(utf8);
  out.append(utf8.substr(copied));
  return out;
}

}  // namespace dravel
