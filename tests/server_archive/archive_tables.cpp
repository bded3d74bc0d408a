/*
 * Condenses tables to strings that tests compare for equality, and alters tables so that those
 * strings differ. Each string holds the row count and a hash of the contents, or "missing", so an
 * emptied table and a dropped one do not look alike. On SQLite every helper opens its own
 * connection on the database file, beside the server. A place with a schema goes through the test
 * cluster instead. The hashes of the two ways are built differently, so compare only states taken
 * on the same engine.
 */
#include "archive_tables.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "engine/storage.h"
#include "sqlite_handles.h"
#include "test_cluster.h"

namespace dravel::test_support {
namespace {

using Db = SqliteDb;
using Statement = SqliteStatement;

// Opens the database of `dir` without creating it; null when there is none.
Db OpenExisting(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / kDatabaseFileName;
  // Callers treat the null differently: TableState answers "missing" and IntegrityOf "no
  // database", while ExecOn throws.
  if (!std::filesystem::is_regular_file(file)) return nullptr;
  return OpenSqliteFile(file);  // waits while the server writes
}

Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in " + sql);
  }
  return Statement(raw);
}

}  // namespace

std::string TableState(const std::filesystem::path& dir, const std::string& table) {
  Db db = OpenExisting(dir);
  if (!db) return "missing";
  // sqlite_master keeps the spelling of the CREATE TABLE, so NOCASE lets "aud" find a table
  // created as AUD.
  Statement exists =
      Prepare(db.get(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  sqlite3_bind_text(exists.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(exists.get()) != SQLITE_ROW) return "missing";
  // Row order enters the hash, so the same rows stored in another order give another state.
  Statement rows = Prepare(db.get(), "SELECT * FROM \"" + table + "\" ORDER BY rowid");
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over types and bytes
  const auto mix = [&hash](const unsigned char* p, int n) {
    for (int i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  long count = 0;
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    ++count;
    for (int i = 0; i < sqlite3_column_count(rows.get()); ++i) {
      // Read the type before the blob call, which may convert the value. The type byte tells apart
      // values with equal bytes: integer 1 and text '1' both give "1", NULL and '' both give none.
      const unsigned char type = static_cast<unsigned char>(sqlite3_column_type(rows.get(), i));
      mix(&type, 1);
      const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(rows.get(), i));
      mix(bytes, sqlite3_column_bytes(rows.get(), i));
    }
  }
  // The loop also ends on an error. Without this check a half-read table would return a plausible
  // count and hash.
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
  return std::to_string(count) + " rows #" + std::to_string(hash);
}

std::vector<std::string> TableStates(const TablePlace& place) {
  std::vector<std::string> states;
  for (const ArchivedTable& t : kArchivedTables) {
    if (!place.postgres()) {
      states.push_back(TableState(place.DirOf(t), t.name));
      continue;
    }
    const std::string& database = t.in_db ? place.db_name : place.dbu_name;
    const std::string table = place.schema + "." + t.name;
    // to_regclass gives NULL for an unknown name where a plain SELECT would fail, and it folds the
    // unquoted B0 to b0.
    if (RunOnCluster("SELECT to_regclass('" + table + "')", database).at(0).at(0) == std::nullopt) {
      states.emplace_back("missing");
      continue;
    }
    // Over no rows string_agg is NULL and would make the whole text NULL. With coalesce an empty
    // table gives "0 rows #", and the dereference has a value.
    states.push_back(*RunOnCluster("SELECT count(*) || ' rows #' || coalesce(md5(string_agg(r::text, '|' ORDER BY "
                                   "r::text)), '') FROM " + table + " r",
                                   database)
                          .at(0)
                          .at(0));
  }
  return states;
}

void ExecOn(const std::filesystem::path& dir, const std::string& sql) {
  Db db = OpenExisting(dir);
  if (!db) throw std::runtime_error("no database in " + dir.string());
  char* error = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied first, because the message belongs to SQLite until sqlite3_free.
    const std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text + " in " + sql);
  }
}

std::string IntegrityOf(const std::filesystem::path& dir) {
  Db db = OpenExisting(dir);
  if (!db) return "no database";
  return IntegrityCheck(db.get());
}

// Each call raises the row count again, so a test can call it repeatedly and get a fresh state
// every time.
void ChangeTables(const TablePlace& place) {
  for (const ArchivedTable& t : kArchivedTables) {
    if (place.postgres()) {
      RunOnCluster("INSERT INTO " + place.schema + "." + t.name + " DEFAULT VALUES", t.in_db ? place.db_name : place.dbu_name);
    } else {
      ExecOn(place.DirOf(t), std::string("INSERT INTO \"") + t.name + "\" DEFAULT VALUES");
    }
  }
}

}  // namespace dravel::test_support
