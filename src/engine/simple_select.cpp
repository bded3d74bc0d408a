/*
 * Tokenizes a statement, rejects top-level words that combine or group rows, and then checks that
 * FROM is followed by one table and at most an alias before the next clause.
 */
#include "engine/simple_select.h"

#include <initializer_list>
#include <vector>

#include "engine/sql_tokens.h"

namespace dravel {
namespace {

bool IsAny(const SqlToken& t, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (t.IsWord(w)) return true;
  }
  return false;
}

}  // namespace

std::optional<SimpleSelect> ParseSimpleSelect(std::string_view sql) {
  std::vector<SqlToken> tokens = TokenizeSql(sql);
  while (!tokens.empty() && tokens.back().Is(';')) tokens.pop_back();
  if (tokens.empty() || !tokens[0].IsWord("SELECT")) return std::nullopt;

  // Top-level words that make the rows something other than table rows.
  int depth = 0;
  // Zero means not found yet, as token 0 is SELECT.
  size_t from = 0;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const SqlToken& t = tokens[i];
    if (t.Is('(')) ++depth;
    if (t.Is(')')) --depth;
    // Words inside parentheses belong to subqueries or calls and do not count.
    if (depth != 0) continue;
    if (IsAny(t, {"DISTINCT", "ALL", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "JOIN", "WINDOW",
                  "VALUES", "WITH"})) {
      return std::nullopt;
    }
    if (from == 0 && t.IsWord("FROM")) from = i;
  }
  if (from == 0 || from + 1 >= tokens.size() || !tokens[from + 1].IsName()) return std::nullopt;

  SimpleSelect result{tokens[from + 1].text, tokens[0].end};
  size_t i = from + 2;
  if (i < tokens.size() && tokens[i].Is('.')) return std::nullopt;
  if (i < tokens.size() && tokens[i].IsWord("AS")) ++i;
  if (i < tokens.size() && tokens[i].IsName() && !IsAny(tokens[i], {"WHERE", "ORDER", "LIMIT"})) ++i;  // alias
  // A leftover token rules the statement out: in "FROM a b, c" b is skipped as the alias and the
  // comma gives nullopt.
  if (i < tokens.size() && !IsAny(tokens[i], {"WHERE", "ORDER", "LIMIT"})) return std::nullopt;
  return result;
}

}  // namespace dravel
