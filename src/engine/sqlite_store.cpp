// The store operations of a SQLite connection (store.h): what sessions,
// queries and transaction units ask of the database of an alias.
#include <sqlite3.h>

#include "engine/connection.h"
#include "engine/cursor.h"
#include "engine/session.h"
#include "engine/table_file_names.h"
#include "engine/sqlite_values.h"
#include "platform/errors.h"

namespace dravel {

std::unique_ptr<StoreCursor> Connection::Open(const std::string& utf8, const Params& params,
                                              const CursorOptions& options) {
  return Cursor::Open(*this, utf8, params, options);
}

int Connection::Run(const std::string& utf8, const Params& params) {
  StatementPtr stmt = PrepareOne(*this, WithTableNames(utf8), params);
  sqlite3_int64 before = sqlite3_total_changes64(db_);
  RunToEnd(*this, stmt.get());
  return static_cast<int>(sqlite3_total_changes64(db_) - before);
}

int Connection::Execute(std::string_view utf8, const std::vector<Variant>& values,
                        const std::vector<FieldKind>& kinds) {
  sqlite3_stmt* stmt = Cached(WithTableNames(utf8));
  ScopedReset reset(stmt);
  int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(values.size())) {
    throw DatabaseError(FormatMessage("The statement takes %s values, %s given",
                                      {std::to_string(expected), std::to_string(values.size())}));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    std::optional<FieldKind> kind;
    if (i < kinds.size()) kind = kinds[i];
    if (BindValue(stmt, static_cast<int>(i) + 1, values[i], kind) != SQLITE_OK) ThrowError();
  }
  RunToEnd(*this, stmt);
  return sqlite3_changes(db_);
}

void Connection::FillFresh(const std::function<void()>& fill) {
  ExecTrusted("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
  {
    Session::Transaction unit(*this);
    fill();
    unit.Commit();
  }
  // Left unsynced: the file is complete for every reader now, and the
  // system writes it out in its own time.
  ExecTrusted("PRAGMA journal_mode=WAL");
}

// IMMEDIATE takes the write lock now, so that the busy timeout applies here
// rather than failing a later write half-way through the unit.
void Connection::Begin() { ExecTrusted("BEGIN IMMEDIATE"); }

void Connection::Commit() { ExecTrusted("COMMIT"); }

void Connection::Rollback() {
  if (InTransaction()) ExecTrusted("ROLLBACK");
}

void Connection::Savepoint(const std::string& name) { ExecTrusted("SAVEPOINT " + name); }

void Connection::ReleaseSavepoint(const std::string& name) { ExecTrusted("RELEASE " + name); }

void Connection::RollbackToSavepoint(const std::string& name) {
  ExecTrusted("ROLLBACK TO " + name + "; RELEASE " + name);
}

}  // namespace dravel
