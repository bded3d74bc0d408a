// SQLite handles for tests that set up and check database files beside the
// server or the engine, closed and finalized when they go.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace dravel::test_support {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Opens an existing database file for reading and writing, waiting up to
// `busy_ms` for a lock another connection holds. Throws std::runtime_error.
inline SqliteDb OpenSqliteFile(const std::filesystem::path& file, int busy_ms = 10000) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  SqliteDb db(raw);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
  sqlite3_busy_timeout(db.get(), busy_ms);
  return db;
}

// PRAGMA integrity_check of an open database: "ok" when whole, else its
// findings joined by "; ".
inline std::string IntegrityCheck(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
  SqliteStatement check(raw);
  std::string result;
  while (sqlite3_step(check.get()) == SQLITE_ROW) {
    if (!result.empty()) result += "; ";
    result += reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  }
  return result;
}

// A plain connection of the test's own, beside the engine's or the server's,
// for setting up and checking files. Creates the file when it is missing.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(file.c_str(), &raw);
    db_.reset(raw);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
    sqlite3_busy_timeout(db_.get(), 10000);
  }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string text = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(text + " in " + sql);
    }
  }
  // The first column of the first row as text ("" for none or NULL).
  std::string Text(const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_.get())) + " in " + sql);
    }
    SqliteStatement statement(raw);
    std::string out;
    if (sqlite3_step(statement.get()) == SQLITE_ROW && sqlite3_column_text(statement.get(), 0) != nullptr) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    }
    return out;
  }
  long long Int(const std::string& sql) { return std::stoll("0" + Text(sql)); }
  sqlite3* handle() { return db_.get(); }

 private:
  SqliteDb db_;
};

}  // namespace dravel::test_support
