// SQL texts of the engine made fit for PostgreSQL. Engine-internal.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dravel {

struct PgText {
  std::string sql;    // "?" markers numbered $1, $2, ... in order
  int markers = 0;    // how many there were
  bool rows = false;  // a SELECT, VALUES, TABLE or WITH: it may stand in a cursor
};

// The name a quoted name stands for in the database (UTF-8 both), or the
// name itself when the database has no other.
using PgNameLookup = std::function<std::string(const std::string&)>;

// Reads one statement of SQL (UTF-8) and makes it PostgreSQL's: "?" markers
// become $1, $2, ...; a quoted name is looked up with `lookup`, so that
// "B0" reaches the table b0 that unquoted DDL made (names compare without
// regard to case, as on SQLite); a quoted table file name ("B0.DB") stands
// for its table, also after an alias (DB."B0.DB"). Throws DatabaseError "No SQL
// statement available" for a blank text, "Only one SQL statement may be run
// at a time" for a second statement after the first (a trailing ";" is
// fine), and "not authorized" for transaction control (BEGIN, COMMIT,
// SAVEPOINT, ...), which only the engine runs, as on SQLite.
PgText ReadPgText(std::string_view utf8, const PgNameLookup& lookup);

}  // namespace dravel
