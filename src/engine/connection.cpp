#include "engine/connection.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/server_counters.h"

namespace dravel {
namespace {

// Pragmas a client may run. Each only reads; one that sets a value (a second
// argument that is not a table name) is refused all the same.
constexpr std::array<const char*, 21> kReadOnlyPragmas = {
    "table_info",  "table_xinfo",     "table_list",      "index_list",    "index_info",
    "index_xinfo", "foreign_key_list", "collation_list", "database_list", "function_list",
    "module_list", "pragma_list",      "compile_options", "encoding",     "page_count",
    "page_size",   "freelist_count",   "schema_version",  "user_version", "data_version",
    "journal_mode",
};
// Of those, the ones whose argument names a table or an index, not a value.
constexpr std::array<const char*, 5> kPragmasWithTableArgument = {
    "table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
};
// Functions that reach outside the database or the process's safety.
constexpr std::array<const char*, 5> kRefusedFunctions = {
    "load_extension", "fts3_tokenizer", "readfile", "writefile", "edit",
};

template <size_t N>
bool InList(const std::array<const char*, N>& list, const char* name) {
  if (name == nullptr) return false;
  for (const char* item : list) {
    if (sqlite3_stricmp(item, name) == 0) return true;
  }
  return false;
}

int AuthorizeClient(int action, const char* a1, const char* a2) {
  switch (action) {
    case SQLITE_ATTACH:    // another file; VACUUM works through one, so it goes too
    case SQLITE_DETACH:
    case SQLITE_TRANSACTION:  // the session runs the transactions
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_VTABLE:  // tables of the engine are ordinary tables
    case SQLITE_DROP_VTABLE:
      return SQLITE_DENY;
    case SQLITE_PRAGMA:
      if (!InList(kReadOnlyPragmas, a1)) return SQLITE_DENY;
      if (a2 != nullptr && !InList(kPragmasWithTableArgument, a1)) return SQLITE_DENY;
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return InList(kRefusedFunctions, a2) ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

// SQLite gives a connection's page cache a block of 20 pages at its first
// read: with 16 kB pages ~330 kB, and a server object holds two connections.
// Without the block each page is allocated when first needed, and a small
// object needs few. Process-wide and set once, before SQLite starts; it
// refuses once started (another user of SQLite came first), which is harmless.
void LeavePageCacheUnreservedOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

}  // namespace

void StatementDeleter::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Connection::Connection(const std::filesystem::path& file, bool create) : file_(std::filesystem::absolute(file)) {
  // The path is absolute, so SQLite never reads it as a "file:" URI.
  LeavePageCacheUnreservedOnce();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = db_ != nullptr ? ErrorText() : Utf8ToCp1251(sqlite3_errstr(rc));
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw DatabaseError(text + ": " + Utf8ToCp1251(file_.string()));
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_busy_handler(db_, &BusyWait, nullptr);
  sqlite3_set_authorizer(db_, &Connection::Authorize, this);
  try {
    // Rows of the wide tables run to several kilobytes: larger pages keep
    // most of a row on one page. Takes effect only for a new, empty file.
    ExecTrusted("PRAGMA page_size=16384");
    ExecTrusted("PRAGMA journal_mode=WAL");
    ExecTrusted("PRAGMA synchronous=NORMAL");
    ExecTrusted("PRAGMA foreign_keys=ON");
  } catch (...) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

Connection::~Connection() {
  cache_.clear();
  // close_v2: a statement still held elsewhere keeps the handle alive until
  // it is finalized, instead of the close failing.
  sqlite3_close_v2(db_);
}

int Connection::BusyWait(void* /*unused*/, int attempts) {
  // SQLite's own schedule for a busy timeout: short sleeps first, then 100 ms.
  static constexpr std::array<int, 12> kDelaysMs = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  static constexpr std::array<int, 12> kTotalsMs = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
  if (attempts == 0) ServerCounters().busy_waits.fetch_add(1, std::memory_order_relaxed);
  const std::size_t step = static_cast<std::size_t>(attempts);
  int delay = step < kDelaysMs.size() ? kDelaysMs[step] : kDelaysMs.back();
  const int waited = step < kTotalsMs.size() ? kTotalsMs[step]
                                             : kTotalsMs.back() + kDelaysMs.back() * (attempts - 11);
  if (waited + delay > kBusyTimeoutMs) delay = kBusyTimeoutMs - waited;
  if (delay <= 0) return 0;  // give up: the statement fails with SQLITE_BUSY
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  return 1;
}

int Connection::Authorize(void* self, int action, const char* a1, const char* a2, const char* /*db*/,
                          const char* /*trigger*/) {
  if (static_cast<Connection*>(self)->trusted_) return SQLITE_OK;
  return AuthorizeClient(action, a1, a2);
}

StatementPtr Connection::Prepare(std::string_view utf8, size_t* tail) {
  sqlite3_stmt* stmt = nullptr;
  const char* end = nullptr;
  int rc = sqlite3_prepare_v2(db_, utf8.data(), static_cast<int>(utf8.size()), &stmt, &end);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    ThrowError();
  }
  if (tail != nullptr) *tail = end != nullptr ? static_cast<size_t>(end - utf8.data()) : utf8.size();
  return StatementPtr(stmt);
}

sqlite3_stmt* Connection::Cached(std::string_view utf8) {
  auto it = cache_.find(utf8);
  if (it != cache_.end()) return it->second.get();
  // The statements a provider generates repeat; a bounded cache is enough.
  constexpr size_t kMaxCached = 64;
  if (cache_.size() >= kMaxCached) cache_.clear();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, utf8.data(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    ThrowError();
  }
  if (stmt == nullptr) throw DatabaseError("No SQL statement available");
  return cache_.emplace(std::string(utf8), StatementPtr(stmt)).first->second.get();
}

void Connection::ExecTrusted(const std::string& utf8) {
  TrustedScope trusted(*this);
  if (sqlite3_exec(db_, utf8.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) ThrowError();
}

bool Connection::Reading() {
  for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s != nullptr; s = sqlite3_next_stmt(db_, s)) {
    if (sqlite3_stmt_busy(s)) return true;
  }
  return false;
}

bool Connection::InTransaction() { return sqlite3_get_autocommit(db_) == 0; }

std::string Connection::ErrorText() const { return Utf8ToCp1251(sqlite3_errmsg(db_)); }

void Connection::ThrowError() const { throw DatabaseError(ErrorText()); }

void RunToEnd(Connection& connection, sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    std::string text = connection.ErrorText();
    sqlite3_reset(stmt);
    throw DatabaseError(text);
  }
}

bool StepRow(Connection& connection, sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  connection.ThrowError();
}

ScopedReset::~ScopedReset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

}  // namespace dravel
