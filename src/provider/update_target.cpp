#include "provider/update_target.h"

#include <cstddef>

#include "engine/names.h"
#include "engine/sql_tokens.h"

namespace dravel {
namespace {

// A table's name: a word or a quoted name that is not empty.
std::optional<std::string> NameAt(const std::vector<SqlToken>& tokens, std::size_t i) {
  if (i >= tokens.size() || !tokens[i].IsName() || tokens[i].text.empty()) return std::nullopt;
  return tokens[i].text;
}

// The table named from tokens[i] on, just after a FROM; `i` moves past the
// tokens read, a failing one included.
std::optional<std::string> TableAt(const std::vector<SqlToken>& tokens, std::size_t& i) {
  std::optional<std::string> name = NameAt(tokens, i++);
  while (name && i < tokens.size() && tokens[i].Is('.')) {  // schema.table: the last part names the table
    name = NameAt(tokens, i + 1);
    i += 2;
  }
  return name;
}

}  // namespace

std::optional<std::string> FirstTableAfterFrom(std::string_view sql) {
  const std::vector<SqlToken> tokens = TokenizeSql(sql);
  int depth = 0;
  std::optional<std::string> nested;  // the first table after a FROM inside brackets
  for (std::size_t i = 0; i < tokens.size();) {
    const SqlToken& token = tokens[i++];
    if (token.Is('(')) {
      ++depth;
    } else if (token.Is(')')) {
      if (depth > 0) --depth;
    } else if (token.IsWord("FROM")) {
      std::optional<std::string> table = TableAt(tokens, i);
      if (table && depth == 0) return table;
      if (table && !nested) nested = std::move(table);
    }
  }
  return nested;
}

std::vector<std::string> OriginParts(std::string_view origin) {
  std::vector<std::string> parts(1);
  bool in_quotes = false;
  for (std::size_t i = 0; i < origin.size(); ++i) {
    char c = origin[i];
    if (in_quotes) {
      if (c != '"') {
        parts.back().push_back(c);
      } else if (i + 1 < origin.size() && origin[i + 1] == '"') {
        parts.back().push_back('"');
        ++i;
      } else {
        in_quotes = false;
      }
    } else if (c == '"') {
      in_quotes = true;
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

UpdateTarget ResolveUpdateTarget(std::string table, const std::vector<FieldDef>& fields) {
  UpdateTarget target{std::move(table), {}};
  target.columns.reserve(fields.size());
  for (const FieldDef& field : fields) {
    std::string& column = target.columns.emplace_back();
    if (field.origin.empty()) {
      if (!field.read_only) column = field.name;
      continue;
    }
    std::vector<std::string> parts = OriginParts(field.origin);
    // A column of another table of a join (the engine writes "TABLE.COLUMN")
    // is not written. A declared origin names a table file ("B0.DB"): its
    // column is the last part, whatever table the SQL text names now.
    if (parts.size() >= 2) {
      const std::string& table_part = parts[parts.size() - 2];
      bool names_file = table_part.find('.') != std::string::npos;
      if (!names_file && !SameName(table_part, target.table)) continue;
    }
    column = parts.back();
  }
  return target;
}

}  // namespace dravel
