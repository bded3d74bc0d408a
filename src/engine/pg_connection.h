// A connection to a PostgreSQL database through libpq: the PostgreSQL store
// (store.h). Engine-internal.
//
// A query's rows are fetched in packets from a cursor declared WITH HOLD in
// a transaction of its own that ends at once: PostgreSQL then keeps the
// result on the server (in memory up to work_mem, beyond that in a temporary
// file), and between packets the query holds no transaction, no snapshot and
// no lock, so a client that leaves a query half-read blocks nobody's writes,
// VACUUM or DDL, and the client side holds one packet. The price is that the
// result is made whole when the query opens; a query is read in packets by
// clients anyway, and the provider's packets run to the end of the rows that
// the client asked for. The connection stays free for the session's next
// statement while the cursor stands.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pg_text.h"
#include "engine/store.h"

struct pg_conn;
struct pg_result;

namespace dravel {

struct PgResultDeleter {
  void operator()(pg_result* result) const;
};
using PgResult = std::unique_ptr<pg_result, PgResultDeleter>;

class PgConnection : public StoreConnection {
 public:
  // Rows per FETCH.
  static constexpr int kPacketRows = 1000;

  // Connects with a libpq connection string or URI; passwords come from
  // libpq's own places (~/.pgpass, PGPASSFILE, a service file). Throws
  // DatabaseError with libpq's text.
  explicit PgConnection(const std::string& conninfo);
  ~PgConnection() override;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  std::unique_ptr<StoreCursor> Open(const std::string& utf8, const Params& params,
                                    const CursorOptions& options) override;
  int Run(const std::string& utf8, const Params& params) override;
  int Execute(std::string_view utf8, const std::vector<Variant>& values,
              const std::vector<FieldKind>& kinds) override;
  void FillFresh(const std::function<void()>& fill) override;

  bool Reading() override { return false; }  // a cursor WITH HOLD holds nothing open
  // A cursor WITH HOLD lives on this connection's backend: the connection
  // stays with the session while one stands (or a transaction runs).
  bool Pinned() override;
  // Rolls back a transaction left open; after client statements, puts the
  // settings back as they were at connect time and drops temporary tables,
  // sequence state and advisory locks. False for a connection that is broken
  // or not idle.
  bool ReadyForReuse() override;
  // False once the backend has gone: the socket of an idle connection has
  // something to read (the server's goodbye, or its end) or libpq has found
  // it broken.
  bool Alive() override;
  bool InTransaction() override;
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  std::string NextSavepoint() override { return "dravel_unit_" + std::to_string(++savepoints_); }
  void Savepoint(const std::string& name) override;
  void ReleaseSavepoint(const std::string& name) override;
  void RollbackToSavepoint(const std::string& name) override;

  // The connection's role and what it may do beyond the records: "is a
  // superuser", "may create roles", "may read the server's files", ... (joined
  // with " and "), or empty.
  struct RolePrivileges {
    std::string name;  // UTF-8
    std::string excess;
  };
  RolePrivileges Role();

  // ---- for the cursor ----

  // Runs the engine's own statement with `values` (texts, nullopt for NULL;
  // `binary` marks bytea values). Throws DatabaseError with PostgreSQL's
  // text when it fails.
  PgResult Exec(const std::string& sql, const std::vector<std::optional<std::string>>& values = {},
                const std::vector<bool>& binary = {});
  // The statement `utf8` made PostgreSQL's (pg_text.h), quoted names looked
  // up among the tables and columns of the connection's schemas.
  PgText Read(std::string_view utf8);
  // Inside a transaction that a failed statement has spoilt.
  bool InFailedTransaction();
  // A fresh cursor name on this connection.
  std::string NextCursorName() { return "dravel_cursor_" + std::to_string(++cursors_); }
  // Counts the cursors standing on the connection (Pinned).
  void CursorOpened() { ++open_cursors_; }
  void CursorClosed() { --open_cursors_; }
  // "schema"."table", the column names and comments by number of a table (by oid).
  struct TableInfo {
    std::string quoted_name;             // schema and table, each quoted where needed (UTF-8)
    std::string name;                    // the table's own name (UTF-8)
    std::map<int, std::string> columns;  // by attribute number (UTF-8)
    std::map<int, std::string> comments;  // the columns' comments, where they have one (UTF-8)
  };
  const TableInfo& Table(unsigned int oid);

 private:
  pg_conn* conn_ = nullptr;
  int savepoints_ = 0;
  int cursors_ = 0;
  int open_cursors_ = 0;
  // Client statements have run since the connection was last made ready
  // for reuse: they may have changed settings or made temporary objects.
  bool touched_ = false;
  std::map<std::string, std::string, std::less<>> prepared_;  // Execute's statements: text -> name
  std::map<unsigned int, TableInfo> tables_;
  // Names of tables and columns by their upper-case form (UTF-8); loaded at
  // the first quoted name and again when a name is not found.
  std::map<std::string, std::vector<std::string>> names_;
  bool names_loaded_ = false;

  std::string StoredName(const std::string& name);
  void LoadNames();
};

// The values of `params` in the text form PostgreSQL takes, for the markers
// of `text`. Throws DatabaseError "No value for parameter '?'" when the text
// has more markers than there are parameters.
void PgParamTexts(const PgText& text, const Params& params, std::vector<std::optional<std::string>>& values,
                  std::vector<bool>& binary);

}  // namespace dravel
