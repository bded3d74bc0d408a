// Where a provider writes a client's edits: the table named first after FROM
// in the query's SQL text, and for each field the column of that table it
// stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"

namespace dravel {

// The first table named after FROM in `sql` (Windows-1251): the FROM at the
// outermost level when there is one, else the first one inside brackets;
// quotes ("x", [x], `x`) and a schema part ("main.x") are dropped, an alias
// is not part of the name. String literals and comments are skipped.
// Nullopt when no FROM is followed by a table name.
std::optional<std::string> FirstTableAfterFrom(std::string_view sql);

// The dot-separated parts of an origin text, quotes removed: `DB."B0.DB".W1`
// gives DB, B0.DB, W1 ("" inside quotes stands for one quote).
std::vector<std::string> OriginParts(std::string_view origin);

struct UpdateTarget {
  std::string table;
  // Per field: its column in `table`; empty when the field is none of the
  // table's columns (an expression, a column of another table of a join).
  std::vector<std::string> columns;
};

// The column of each field: the last part of its origin when it has one,
// else the field's name, except for a read-only field without an origin (an
// expression), which has none. An origin "TABLE.COLUMN" of another table
// than `table` (a column of a join) gives none; a declared origin naming a
// table file ("B0.DB".P0, DB."FIN.DB".N1) gives its column whatever table
// the SQL text names.
UpdateTarget ResolveUpdateTarget(std::string table, const std::vector<FieldDef>& fields);

}  // namespace dravel
