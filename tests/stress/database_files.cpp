/*
 * Finds the database files below a directory and reads their integrity and row counts through
 * SQLite. IntegrityOf and CountRows each open the file anew, so no connection is shared between
 * calls. They differ on failure: IntegrityOf returns the error's text as its result, while
 * CountRows lets the exception through.
 */
#include "database_files.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "engine/storage.h"
#include "sqlite_handles.h"

namespace dravel::stress {

namespace {

using Database = test_support::SqliteDb;
using Statement = test_support::SqliteStatement;

Database Open(const std::filesystem::path& file) { return test_support::OpenSqliteFile(file); }

// The first column of every row, as text.
std::vector<std::string> Column(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  Statement statement(raw);
  std::vector<std::string> values;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
    // SQLite gives a null pointer for an SQL NULL, which must not reach the string constructor; it
    // becomes an empty string.
    const unsigned char* text = sqlite3_column_text(statement.get(), 0);
    values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
  }
  // The loop also ends on an error, and without this check a partial result would pass for a whole
  // one.
  if (step != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
  return values;
}

}  // namespace

std::vector<std::filesystem::path> FindDatabaseFiles(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().filename() == kDatabaseFileName) files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

std::string IntegrityOf(const std::filesystem::path& file) {
  try {
    Database db = Open(file);
    return test_support::IntegrityCheck(db.get());
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

long CountRows(const std::filesystem::path& file, const std::string& table) {
  Database db = Open(file);
  return std::stol(Column(db.get(), "SELECT COUNT(*) FROM \"" + table + "\"").at(0));
}

}  // namespace dravel::stress
