// Recognises the statements whose rows can be edited through the result:
// a plain SELECT over one table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravel {

struct SimpleSelect {
  std::string table;     // the table after FROM, unquoted (UTF-8)
  size_t select_end = 0;  // offset just after the leading SELECT keyword
};

// `sql` is one statement (UTF-8). Accepts "SELECT <columns> FROM <table>
// [[AS] alias] [WHERE ...] [ORDER BY ...] [LIMIT ...]" with no DISTINCT, ALL,
// grouping, window, compound (UNION, ...), join, common table expression or
// second table at the top level; subqueries inside the conditions are fine.
// Nullopt for anything else.
std::optional<SimpleSelect> ParseSimpleSelect(std::string_view sql);

}  // namespace dravel
