// SQL texts of the engine made fit for PostgreSQL. Engine-internal.
#pragma once

#include <string>
#include <string_view>

namespace dravel {

struct PgText {
  std::string sql;    // "?" markers numbered $1, $2, ... in order
  int markers = 0;    // how many there were
  bool rows = false;  // a SELECT, VALUES, TABLE or WITH: it may stand in a cursor
};

// Reads one statement of client SQL (UTF-8). Throws DatabaseError "No SQL
// statement available" for a blank text, "Only one SQL statement may be run
// at a time" for a second statement after the first (a trailing ";" is
// fine), and "not authorized" for transaction control (BEGIN, COMMIT,
// SAVEPOINT, ...), which only the engine runs, as on SQLite.
PgText ReadPgText(std::string_view utf8);

}  // namespace dravel
