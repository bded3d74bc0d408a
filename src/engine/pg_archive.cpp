/*
 * Replaces the rows of one PostgreSQL table with those of its namesake in another schema, where
 * numbered folders stand for schemas. The constructor fixes the working schema and makes sure its
 * advisory lock is held, by this session or by one of the given backends. Open checks that a table
 * can be read, and Replace does the copying in one transaction. Everything runs on the single
 * connection_, and a lock taken here ends with that session at the latest.
 */
#include "engine/pg_archive.h"

#include <libpq-fe.h>

#include <cstdlib>

#include "engine/connection.h"
#include "engine/session.h"
#include "engine/storage.h"
#include "engine/table_archive.h"
#include "engine/table_files.h"
#include "platform/cp1251.h"

namespace dravel {
namespace {

// Reads the first column of the first row, with null as an empty string; the copy outlives the
// result.
std::string Value(const PgResult& result) {
  return PQgetisnull(result.get(), 0, 0) ? std::string() : PQgetvalue(result.get(), 0, 0);
}

// The table's name in the schema when the database has no table of that
// name: PostgreSQL's own spelling of an unquoted name.
std::string Lowered(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

}  // namespace

PgArchiveDatabase::PgArchiveDatabase(const std::string& location, const std::vector<int>& holders)
    : connection_(location) {
  PgResult self = connection_.Exec("SELECT pg_backend_pid(), current_schema()");
  backend_pid_ = std::atoi(PQgetvalue(self.get(), 0, 0));
  // current_schema() is null when nothing in the search_path exists; PQgetvalue would show that as
  // an empty string.
  if (PQgetisnull(self.get(), 0, 1)) throw DatabaseError("no schema of the search_path exists: " + location);
  working_schema_ = PQgetvalue(self.get(), 0, 1);
  std::string pids = "{";
  for (int pid : holders) {
    // Builds an array literal: pids 12 and 34 give "{12,34}". An empty list gives "{}", which
    // matches no backend, so the lock is then taken here.
    if (pids.size() > 1) pids += ',';
    pids += std::to_string(pid);
  }
  const std::string lock_class = std::to_string(kArchiveLockClass);
  // A two-key advisory lock appears in pg_locks with its keys in classid and objid and with
  // objsubid 2. The keys must stay the same as in the pg_advisory_lock call below, or a held lock
  // would go unnoticed.
  PgResult held = connection_.Exec(
      "SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted AND objsubid = 2 "
      "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
      "AND classid = $1::int::oid AND objid = hashtext(current_schema())::oid AND pid = ANY ($2::int[]))",
      {lock_class, pids + "}"});
  // Advisory locks conflict between sessions, so requesting one that a listed backend holds would
  // wait for that backend.
  if (Value(held) != "t") {
    connection_.Exec("SELECT pg_advisory_lock($1::int, hashtext(current_schema()))", {lock_class});
  }
}

std::string PgArchiveDatabase::Schema(std::optional<int> folder) const {
  return folder ? ArchiveSchemaName(working_schema_, *folder) : working_schema_;
}

std::string PgArchiveDatabase::QualifiedTable(const std::string& schema, std::string_view file_name) {
  // Case is ignored, but an exact spelling sorts first when several tables match. The result is
  // already quoted for pasting into SQL, and is empty when no ordinary or partitioned table
  // matches.
  PgResult found = connection_.Exec(
      "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM pg_class c "
      "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND upper(c.relname) = upper($2) "
      "AND c.relkind IN ('r', 'p') ORDER BY c.relname = $2 DESC LIMIT 1",
      {schema, Cp1251ToUtf8(TableNameOfFile(file_name))});
  return PQntuples(found.get()) == 1 ? Value(found) : std::string();
}

void PgArchiveDatabase::Open(std::optional<int> folder, std::string_view directory, std::string_view file_name) {
  const std::string schema = Schema(folder);
  std::string table = QualifiedTable(schema, file_name);
  if (table.empty()) {
    PgResult quoted = connection_.Exec("SELECT quote_ident($1) || '.' || quote_ident($2)",
                                       {schema, Lowered(Cp1251ToUtf8(TableNameOfFile(file_name)))});
    table = Value(quoted);
  }
  try {
    // PostgreSQL's own verdict: no schema, no table, no right to read it.
    connection_.Exec("SELECT FROM " + table + " LIMIT 0");
  } catch (const DatabaseError& e) {
    throw DatabaseError(std::string(e.what()) + "\r\nTable: " + std::string(directory) + "\\" +
                        std::string(file_name));
  }
}

std::string PgArchiveDatabase::Columns(const std::string& table) {
  // Generated columns are left out because they accept no inserted values, and dropped ones
  // because pg_attribute still lists them. The name must come quoted, since the regclass cast
  // parses it as an identifier.
  PgResult columns = connection_.Exec(
      "SELECT string_agg(quote_ident(attname), ', ' ORDER BY attnum) FROM pg_attribute "
      "WHERE attrelid = $1::regclass AND attnum > 0 AND NOT attisdropped AND attgenerated = ''",
      {table});
  return Value(columns);
}

void PgArchiveDatabase::Replace(std::optional<int> source_folder, std::optional<int> dest_folder,
                                std::string_view file_name) {
  // Until the rows are deleted, a failure counts as kDelete, including a missing table or a lock
  // that timed out.
  RefusedStep step = RefusedStep::kDelete;
  try {
    const std::string source = QualifiedTable(Schema(source_folder), file_name);
    const std::string dest = QualifiedTable(Schema(dest_folder), file_name);
    if (source.empty() || dest.empty()) throw DatabaseError("the table is gone: " + std::string(file_name));
    Session::Transaction unit(connection_);
    // Edits of the destination wait or end the replacement as SQLite's
    // write lock does; readers go on seeing the former rows until the end.
    connection_.Exec("SET LOCAL lock_timeout = " + std::to_string(Connection::kBusyTimeoutMs));
    connection_.Exec("LOCK TABLE " + dest + " IN EXCLUSIVE MODE");
    // TRUNCATE would need a lock that shuts out readers too.
    connection_.Exec("DELETE FROM " + dest);
    step = RefusedStep::kCopy;
    // Naming the destination's columns on both sides lets the two tables order them differently; a
    // column that the source lacks makes the insert fail.
    const std::string columns = Columns(dest);
    // OVERRIDING SYSTEM VALUE lets identity columns declared GENERATED ALWAYS keep the source's
    // numbers.
    connection_.Exec("INSERT INTO " + dest + " (" + columns + ") OVERRIDING SYSTEM VALUE SELECT " + columns +
                     " FROM " + source);
    unit.Commit();
  } catch (const DatabaseError& e) {
    throw TableRefusedError(step, e.what());
  }
}

}  // namespace dravel
