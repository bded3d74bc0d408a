// One open SQLite database file with the engine's settings and security rules:
// the SQLite store (store.h). Engine-internal: sessions own connections,
// queries and table maintenance use them.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/quote_identifier.h"  // for the statements built on a connection
#include "engine/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dravel {

struct StatementDeleter {
  void operator()(sqlite3_stmt* stmt) const;
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

class Connection : public StoreConnection {
 public:
  // How long a statement waits for another connection's lock before it fails.
  static constexpr int kBusyTimeoutMs = 10000;

  // Opens the database file `file` (creating it when missing, if `create`)
  // in WAL mode with the busy timeout, no mutexes of SQLite's own (one thread
  // at a time), no extension loading, defensive mode and the authorizer
  // installed. Throws DatabaseError with the engine's text when the file
  // cannot be opened.
  explicit Connection(const std::filesystem::path& file, bool create = true);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() { return db_; }
  const std::filesystem::path& file() const { return file_; }

  // Prepares the first statement of `utf8` under the rules for client SQL;
  // `tail` receives the offset of what follows that statement. Returns null
  // for a text with no statement in it (blanks, comments).
  // Throws DatabaseError with the engine's text.
  StatementPtr Prepare(std::string_view utf8, size_t* tail = nullptr);

  // A statement for Session::Execute, kept prepared for reuse: reset and
  // without bindings. Valid until the connection goes.
  sqlite3_stmt* Cached(std::string_view utf8);

  // Runs the engine's own statement (transactions, settings): the client
  // rules do not apply to it. Throws DatabaseError.
  void ExecTrusted(const std::string& utf8);

  // While one lives, statements prepared and run on the connection are the
  // engine's own (see ExecTrusted).
  class TrustedScope {
   public:
    explicit TrustedScope(Connection& c) : c_(c), was_(c.trusted_) { c_.trusted_ = true; }
    ~TrustedScope() { c_.trusted_ = was_; }
    TrustedScope(const TrustedScope&) = delete;
    TrustedScope& operator=(const TrustedScope&) = delete;

   private:
    Connection& c_;
    bool was_;
  };

  // The engine's text for the last failure, in Windows-1251.
  std::string ErrorText() const;
  [[noreturn]] void ThrowError() const;

  // ---- the store ----

  std::unique_ptr<StoreCursor> Open(const std::string& utf8, const Params& params,
                                    const CursorOptions& options) override;
  int Run(const std::string& utf8, const Params& params) override;
  int Execute(std::string_view utf8, const std::vector<Variant>& values,
              const std::vector<FieldKind>& kinds) override;
  // With the journal and syncs off, so that the rows go straight into the
  // file; then back in WAL mode. A failed fill leaves a file to be built anew.
  void FillFresh(const std::function<void()>& fill) override;

  // True while a statement stands halfway through its rows: the connection
  // then holds a read transaction, and its view of the database stays as it
  // was when that statement began.
  bool Reading() override;
  // True inside a transaction begun by the session (BEGIN ... COMMIT).
  bool InTransaction() override;
  // BEGIN IMMEDIATE: the write lock now, within the busy timeout.
  void Begin() override;
  void Commit() override;
  void Rollback() override;
  std::string NextSavepoint() override { return "dravel_unit_" + std::to_string(++savepoints_); }
  void Savepoint(const std::string& name) override;
  void ReleaseSavepoint(const std::string& name) override;
  void RollbackToSavepoint(const std::string& name) override;

 private:
  // SQLite's busy handler: counts a statement's first wait for a lock, then
  // waits as sqlite3_busy_timeout would, kBusyTimeoutMs at most in all.
  static int BusyWait(void* unused, int attempts);
  static int Authorize(void* self, int action, const char* a1, const char* a2, const char* db,
                       const char* trigger);

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  bool trusted_ = false;
  int savepoints_ = 0;
  std::map<std::string, StatementPtr, std::less<>> cache_;
};

// Steps `stmt` until it is done. Throws DatabaseError with the engine's text.
void RunToEnd(Connection& connection, sqlite3_stmt* stmt);
// Steps `stmt` once: true for a row, false at its end. Any other result (busy,
// locked, an error halfway through the rows) throws DatabaseError with the
// engine's text, so that a failed read never passes for the end of the rows.
bool StepRow(Connection& connection, sqlite3_stmt* stmt);

// Leaves a kept statement reset and unbound when the scope ends, whatever
// happened to it, so that it holds no read transaction open.
class ScopedReset {
 public:
  explicit ScopedReset(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~ScopedReset();
  ScopedReset(const ScopedReset&) = delete;
  ScopedReset& operator=(const ScopedReset&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

}  // namespace dravel
