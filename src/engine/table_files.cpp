#include "engine/table_files.h"

#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/session.h"
#include "engine/sql_tokens.h"
#include "engine/storage.h"
#include "platform/cp1251.h"

namespace dravel {
namespace {

// Copy and delete calls run one at a time in the whole process.
std::mutex& TableFilesLock() {
  static std::mutex lock;
  return lock;
}

// The table's path as the system writes it: directory, "\" and file name.
std::string JoinedPath(std::string_view directory, std::string_view file_name) {
  return std::string(directory) + "\\" + std::string(file_name);
}

[[noreturn]] void NoTable(std::string_view directory, std::string_view file_name) {
  throw DatabaseError("Table does not exist.\r\nTable: " + JoinedPath(directory, file_name));
}

std::string TableOf(std::string_view file_name) { return Cp1251ToUtf8(TableNameOfFile(file_name)); }

// The stored name of `table` (UTF-8, case ignored); empty when there is none.
std::string StoredName(Connection& c, const std::string& table) {
  Connection::TrustedScope trusted(c);
  StatementPtr stmt =
      c.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  sqlite3_bind_text(stmt.get(), 1, table.c_str(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  if (StepRow(c, stmt.get())) return reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
  return {};
}

// The source side of a copy: the directory's database opened without
// creating anything, and the table's stored name.
struct OpenedTable {
  std::unique_ptr<Connection> connection;
  std::string name;
};

OpenedTable Open(std::string_view directory, std::string_view file_name) {
  std::filesystem::path file = DatabaseFileOf(directory);
  if (!std::filesystem::is_regular_file(file)) NoTable(directory, file_name);
  OpenedTable opened;
  opened.connection = std::make_unique<Connection>(file, /*create=*/false);
  opened.name = StoredName(*opened.connection, TableOf(file_name));
  if (opened.name.empty()) NoTable(directory, file_name);
  return opened;
}

// The offset just after the name that follows `pos` in a CREATE statement
// as SQLite stores it.
size_t NameEnd(const std::string& sql, size_t pos) {
  const SqlToken name = NextSqlToken(sql, pos);
  return name.type == SqlTokenType::kOther ? name.begin : name.end;
}

// A name for a definition: bare where it is a plain word and no keyword, so
// that a copy's definition reads like the original's; quoted otherwise.
std::string DefinitionName(const std::string& name) {
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (plain && !sqlite3_keyword_check(name.c_str(), static_cast<int>(name.size()))) return name;
  return QuoteIdentifier(name);
}

// "CREATE TABLE <old> (...)" with the new name.
std::string RenamedTable(const std::string& sql, const std::string& name) {
  const std::string head = "CREATE TABLE ";
  if (sql.compare(0, head.size(), head) != 0) throw DatabaseError("unexpected table definition: " + sql);
  return head + DefinitionName(name) + sql.substr(NameEnd(sql, head.size()));
}

// "CREATE [UNIQUE] INDEX <index> ON <old> (...)" on the new table.
std::string RenamedIndex(const std::string& sql, const std::string& table) {
  size_t pos = sql.find("INDEX ");
  if (pos == std::string::npos) throw DatabaseError("unexpected index definition: " + sql);
  const SqlToken on = NextSqlToken(sql, NameEnd(sql, pos + 6));
  if (!on.IsWord("ON")) throw DatabaseError("unexpected index definition: " + sql);
  const size_t name_start = SkipSqlBlanks(sql, on.end);
  return sql.substr(0, name_start) + DefinitionName(table) + sql.substr(NameEnd(sql, name_start));
}

// The definitions of the source table and of its indexes, renamed for
// `dest_table`: the table's first.
std::vector<std::string> Definitions(OpenedTable& source, const std::string& dest_table) {
  Connection::TrustedScope trusted(*source.connection);
  StatementPtr schema = source.connection->Prepare(
      "SELECT type, sql FROM sqlite_master WHERE tbl_name = ?1 AND sql IS NOT NULL AND type IN ('table', 'index') "
      "ORDER BY type = 'index', rowid");
  sqlite3_bind_text(schema.get(), 1, source.name.c_str(), -1, SQLITE_TRANSIENT);
  std::vector<std::string> definitions;
  while (StepRow(*source.connection, schema.get())) {
    std::string type = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 0));
    std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(schema.get(), 1));
    definitions.push_back(type == "table" ? RenamedTable(sql, dest_table) : RenamedIndex(sql, dest_table));
  }
  return definitions;
}

void CopyRows(Connection& source, const std::string& source_table, Connection& dest, const std::string& dest_table) {
  Connection::TrustedScope trusted_source(source);
  Connection::TrustedScope trusted_dest(dest);
  StatementPtr read = source.Prepare("SELECT * FROM " + QuoteIdentifier(source_table));
  int columns = sqlite3_column_count(read.get());
  std::string insert = "INSERT INTO " + QuoteIdentifier(dest_table) + " VALUES (";
  for (int i = 0; i < columns; ++i) insert += i == 0 ? "?" : ", ?";
  StatementPtr write = dest.Prepare(insert + ")");
  while (StepRow(source, read.get())) {
    for (int i = 0; i < columns; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
    if (sqlite3_step(write.get()) != SQLITE_DONE) dest.ThrowError();
    sqlite3_reset(write.get());
  }
}

// Creates the destination table as a copy of the source table in one
// transaction of the destination; with `replace`, an existing table of that
// name goes in the same transaction. Any failure after the source was opened
// is a refusal of the step it happened in: taking the write lock and dropping
// the former table are the delete's part of a replacement, all else the copy's.
void Copy(std::string_view source_dir, std::string_view source_file, std::string_view dest_dir,
          std::string_view dest_file, bool replace) {
  std::lock_guard<std::mutex> lock(TableFilesLock());
  OpenedTable source = Open(source_dir, source_file);
  const std::string dest_table = TableOf(dest_file);
  RefusedStep step = RefusedStep::kCopy;
  try {
    std::filesystem::path dest_path = DatabaseFileOf(dest_dir);
    if (!std::filesystem::is_directory(dest_path.parent_path())) {
      throw DatabaseError("directory does not exist: " + std::string(dest_dir));
    }
    Connection dest(dest_path);
    const std::vector<std::string> definitions = Definitions(source, dest_table);
    if (replace) step = RefusedStep::kDelete;
    Session::Transaction unit(dest);
    const std::string existing = StoredName(dest, dest_table);
    if (!existing.empty()) {
      if (!replace) throw DatabaseError("table " + existing + " already exists");
      dest.ExecTrusted("DROP TABLE " + QuoteIdentifier(existing));
    }
    step = RefusedStep::kCopy;
    for (const std::string& definition : definitions) dest.ExecTrusted(definition);
    CopyRows(*source.connection, source.name, dest, dest_table);
    unit.Commit();
  } catch (const DatabaseError& e) {
    throw TableRefusedError(step, e.what());
  }
}

}  // namespace

void TableFiles::OpenTable(std::string_view directory, std::string_view file_name) {
  std::lock_guard<std::mutex> lock(TableFilesLock());
  Open(directory, file_name);
}

void TableFiles::CopyTable(std::string_view source_dir, std::string_view source_file, std::string_view dest_dir,
                           std::string_view dest_file) {
  Copy(source_dir, source_file, dest_dir, dest_file, /*replace=*/false);
}

void TableFiles::ReplaceTable(std::string_view source_dir, std::string_view source_file, std::string_view dest_dir,
                              std::string_view dest_file) {
  Copy(source_dir, source_file, dest_dir, dest_file, /*replace=*/true);
}

void TableFiles::DeleteTable(std::string_view directory, std::string_view file_name) {
  std::lock_guard<std::mutex> lock(TableFilesLock());
  OpenedTable table = Open(directory, file_name);
  try {
    table.connection->ExecTrusted("DROP TABLE " + QuoteIdentifier(table.name));
  } catch (const DatabaseError& e) {
    throw TableRefusedError(RefusedStep::kDelete, e.what());
  }
}

}  // namespace dravel
