// A connection to a PostgreSQL database through libpq: the PostgreSQL store
// (store.h). Engine-internal.
//
// A query's rows are fetched in packets from a cursor declared WITH HOLD in
// a transaction of its own. While the client reads on, that transaction
// stays open and the rows come straight from the executor ("streaming"). It
// ends, and PostgreSQL keeps the rest of the result on the server (in memory
// up to work_mem, beyond that in a temporary file), as soon as anything else
// needs the connection, when the client has not asked for the next packet
// within kStreamGrace, or kStreamLimit after the query opened. So a client
// that leaves a query half-read holds no transaction, no snapshot and no lock
// past that grace, and blocks nobody's writes, VACUUM or DDL; the client side
// holds one packet. A query read to its end while it streams is never stored
// whole. The connection stays free for the session's next statement while
// the cursor stands.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pg_text.h"
#include "engine/store.h"
#include "platform/deadline_timer.h"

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
  // How long a streaming query's transaction waits for the client's next
  // packet, and stays open at most.
  static constexpr std::chrono::milliseconds kStreamGrace{1000};
  static constexpr std::chrono::seconds kStreamLimit{60};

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
  // `binary` marks bytea values), after ending a streaming query's
  // transaction. Throws DatabaseError with PostgreSQL's text when it fails.
  PgResult Exec(const std::string& sql, const std::vector<std::optional<std::string>>& values = {},
                const std::vector<bool>& binary = {});
  // The rows of `cursor`, declared in the transaction that the connection
  // has begun for it and still runs, stream while the client reads on (see
  // above).
  void StreamRows(const std::string& cursor);
  // The next packet of `cursor`. Throws DatabaseError with PostgreSQL's text,
  // or with the text that ended the cursor when its streaming transaction
  // could not commit.
  PgResult FetchRows(const std::string& cursor);
  // Closes `cursor` (ending its streaming transaction); nothing to do for one
  // that has gone with its transaction.
  void CloseRows(const std::string& cursor);
  // Closes `cursor` and commits the transaction begun for it, whose rows
  // have all been fetched.
  void CloseAndCommit(const std::string& cursor);
  // The statement `utf8` made PostgreSQL's (pg_text.h), quoted names looked
  // up among the tables and columns of the connection's schemas.
  PgText Read(std::string_view utf8);
  // A fresh cursor name on this connection.
  std::string NextCursorName() { return "dravel_cursor_" + std::to_string(++cursors_); }
  // Counts the cursors standing on the connection (Pinned).
  void CursorOpened() { ++open_cursors_; }
  // "schema"."table", the column names and comments by number of a table (by oid).
  struct TableInfo {
    std::string quoted_name;             // schema and table, each quoted where needed (UTF-8)
    std::string name;                    // the table's own name (UTF-8)
    std::map<int, std::string> columns;  // by attribute number (UTF-8)
    std::map<int, std::string> comments;  // the columns' comments, where they have one (UTF-8)
  };
  const TableInfo& Table(unsigned int oid);

 private:
  // Guards conn_ and the streaming state against the thread that ends a
  // streaming transaction when its client has gone quiet.
  std::mutex mu_;
  pg_conn* conn_ = nullptr;
  std::string streaming_;  // the cursor whose transaction is open; Protected by mu_
  std::chrono::steady_clock::time_point streaming_since_;  // Protected by mu_
  std::chrono::steady_clock::time_point streaming_until_;  // when it ends unless a fetch comes; Protected by mu_
  // Cursors that went with their streaming transaction when a fetch or the
  // commit failed, and the text of that failure. Protected by mu_
  std::map<std::string, std::string> lost_cursors_;
  std::unique_ptr<DeadlineTimer> settle_timer_;  // made at the first streaming query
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
  // REQUIRES: mu_ held.
  PgResult ExecLocked(const std::string& sql, const std::vector<std::optional<std::string>>& values = {},
                      const std::vector<bool>& binary = {});
  bool InTransactionLocked();
  void CloseAndCommitLocked(const std::string& cursor);
  // Ends a streaming transaction: commits, so that the cursor keeps the rest
  // of its rows, or, when that fails, rolls back and remembers the failure
  // for the cursor's next fetch. REQUIRES: mu_ held.
  void SettleLocked() noexcept;
  void SettleIfQuiet() noexcept;  // the timer's task
};

// The values of `params` in the text form PostgreSQL takes, for the markers
// of `text`. Throws DatabaseError "No value for parameter '?'" when the text
// has more markers than there are parameters.
void PgParamTexts(const PgText& text, const Params& params, std::vector<std::optional<std::string>>& values,
                  std::vector<bool>& binary);

}  // namespace dravel
