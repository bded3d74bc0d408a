/*
 * Turns one engine statement into text PostgreSQL accepts. Table names are settled first, because
 * every later step works on positions in that rewritten text; the tokens then decide whether it is
 * refused, whether it yields rows and where its markers sit.
 */
#include "engine/pg_text.h"

#include <vector>

#include "engine/sql_tokens.h"
#include "engine/table_file_names.h"
#include "platform/errors.h"

namespace dravel {

PgText ReadPgText(std::string_view original, const PgNameLookup& lookup) {
  const std::string named = WithTableNames(original, lookup);
  std::string_view utf8 = named;
  std::vector<SqlToken> tokens = TokenizeSql(utf8);
  while (!tokens.empty() && tokens.back().Is(';')) tokens.pop_back();
  if (tokens.empty()) throw DatabaseError("No SQL statement available");
  // Trailing semicolons are gone by now, so "SELECT 1;;" passes and "SELECT 1; SELECT 2" fails.
  for (const SqlToken& t : tokens) {
    if (t.Is(';')) throw DatabaseError("Only one SQL statement may be run at a time");
  }
  const SqlToken& first = tokens.front();
  for (std::string_view word : {"BEGIN", "START", "COMMIT", "END", "ROLLBACK", "ABORT", "SAVEPOINT", "RELEASE",
                                "PREPARE", "LISTEN", "COPY", "DO", "CALL", "SET", "RESET", "LOCK"}) {
    // Also statements that outlive the call or reach the server's files.
    if (first.IsWord(word)) throw DatabaseError("not authorized");
  }
  PgText text;
  text.rows = first.IsWord("SELECT") || first.IsWord("VALUES") || first.IsWord("TABLE") || first.IsWord("WITH") ||
              first.Is('(');
  // What follows the statement (a ";", comments) goes: the statement may be
  // wrapped in a cursor's declaration.
  utf8 = utf8.substr(0, tokens.back().end);
  // `copied` marks the end of what is already in text.sql: "a = ? AND b = ?" becomes "a = $1 AND b
  // = $2", the tail following after the loop.
  size_t copied = 0;
  for (const SqlToken& t : tokens) {
    if (t.Is('?')) {
      text.sql.append(utf8.substr(copied, t.begin - copied));
      text.sql += '$';
      text.sql += std::to_string(++text.markers);
      copied = t.end;
    }
  }
  text.sql.append(utf8.substr(copied));
  return text;
}

}  // namespace dravel
