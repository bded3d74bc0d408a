/*
 * Reads and changes a directory's database directly through SQLite, so that tests can compare its
 * state without asking the server. Each public function opens its own connection and closes it on
 * return, so no state is kept between calls. Where a database is missing, the functions that
 * inspect a state report that as a result, while those that need one throw.
 */
#include "db_files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "engine/storage.h"
#include "sqlite_handles.h"

namespace dravel::test_support {

namespace {

using Db = SqliteDb;
using Statement = SqliteStatement;

// Opens the database of `dir` without creating it; null when there is none.
// `busy_ms`: how long to wait for a lock another connection holds.
Db OpenExisting(const fs::path& dir, int busy_ms = 10000) {
  const fs::path file = dir / kDatabaseFileName;
  // Checked first, so that looking at a directory without a database leaves no new file in it.
  if (!fs::is_regular_file(file)) return nullptr;
  return OpenSqliteFile(file, busy_ms);
}

Db OpenOrThrow(const fs::path& dir) {
  Db db = OpenExisting(dir);
  if (!db) throw std::runtime_error("no database in " + dir.string());
  return db;
}

Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + sql);
  }
  return Statement(raw);
}

// Doubles embedded quotes, so that a name such as a"b becomes "a""b" and stays one identifier.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::vector<std::string> TableNames(sqlite3* db) {
  Statement names = Prepare(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  std::vector<std::string> tables;
  while (sqlite3_step(names.get()) == SQLITE_ROW) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(names.get(), 0)));
  }
  return tables;
}

std::string Digest(sqlite3* db, const std::string& table) {
  Statement exists = Prepare(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  sqlite3_bind_text(exists.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(exists.get()) != SQLITE_ROW) return "missing";
  // The lookup ignores letter case, and the query below uses the name as stored.
  const std::string stored = reinterpret_cast<const char*>(sqlite3_column_text(exists.get(), 0));

  // FNV-1a of each row (storage class and bytes of every value); the sorted
  // row hashes then make one hash, so the rows' order does not count.
  Statement rows = Prepare(db, "SELECT * FROM " + Quoted(stored));
  std::vector<std::uint64_t> row_hashes;
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](const unsigned char* p, int n) {
      for (int i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    for (int i = 0; i < sqlite3_column_count(rows.get()); ++i) {
      const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(rows.get(), i));
      // The storage class goes in first: integer 1 and text '1' both read as the byte "1" and
      // would otherwise hash alike. It must also be read before the value, since fetching an
      // integer as a blob converts it and leaves the column's type undefined.
      mix(&type, 1);
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(rows.get(), i));
      // NULL and empty values have zero bytes, so the loop never touches their null pointer and
      // only the storage class counts. The length is asked after the blob, because it refers to
      // the converted form.
      mix(bytes, sqlite3_column_bytes(rows.get(), i));
    }
    row_hashes.push_back(hash);
  }
  // A read that breaks off must not pass for a shorter table.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  // The folding below depends on order, so the sort is what makes equal sets of rows give equal
  // digests. Duplicate rows stay in the list and count.
  std::sort(row_hashes.begin(), row_hashes.end());
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint64_t row : row_hashes) hash = (hash ^ row) * 1099511628211ull;
  return std::to_string(row_hashes.size()) + " rows #" + std::to_string(hash);
}

}  // namespace

std::string TableDigest(const fs::path& dir, const std::string& table) {
  Db db = OpenExisting(dir);
  return db ? Digest(db.get(), table) : "missing";
}

Digests AllDigests(const fs::path& dir) {
  Db db = OpenOrThrow(dir);
  Digests digests;
  for (const std::string& table : TableNames(db.get())) digests[table] = Digest(db.get(), table);
  return digests;
}

std::string Integrity(const fs::path& dir) {
  Db db = OpenExisting(dir);
  if (!db) return "no database";
  return IntegrityCheck(db.get());
}

void Exec(const fs::path& dir, const std::string& sql) {
  Db db = OpenOrThrow(dir);
  char* error = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message belongs to SQLite's allocator, so it is copied before it is freed.
    const std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text + " in " + sql.substr(0, 200));
  }
}

std::vector<std::vector<std::string>> Rows(const fs::path& dir, const std::string& sql) {
  Db db = OpenOrThrow(dir);
  Statement statement = Prepare(db.get(), sql);
  std::vector<std::vector<std::string>> rows;
  int rc;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
      const auto* text = sqlite3_column_text(statement.get(), i);
      // SQL NULL comes back as a null pointer, which a std::string cannot be built from; in the
      // result it looks the same as empty text.
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
  return rows;
}

bool WriterActive(const fs::path& dir) {
  Db db = OpenExisting(dir, /*busy_ms=*/0);
  if (!db) return false;
  // With no busy wait, this returns at once. Success means that the probe itself now holds the
  // write lock, so it is rolled back straight away; only SQLITE_BUSY counts as an active writer,
  // and other errors give false.
  const int rc = sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  return rc == SQLITE_BUSY;
}

void SnapshotInto(const fs::path& dir, const fs::path& to) {
  fs::create_directories(to);
  const fs::path file = to / kDatabaseFileName;
  // VACUUM INTO refuses a target file that already has content, so an earlier snapshot is removed.
  // For that reason `to` must not be `dir` itself, or the source would be deleted.
  fs::remove(file);
  std::string path = file.string();
  std::string quoted = "'";
  // The path becomes an SQL string literal, in which an apostrophe is doubled: it's turns into
  // 'it''s'.
  for (char c : path) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  Exec(dir, "VACUUM INTO " + quoted + "'");
}

}  // namespace dravel::test_support
