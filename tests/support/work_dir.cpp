// WorkDir: the demo data in a temporary directory, and SQL straight on its files.
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "demo_builder.h"
#include "engine/storage.h"
#include "server_harness.h"
#include "sqlite_handles.h"

namespace dravel::test_support {

namespace {

std::filesystem::path DatabaseFile(const WorkDir& dir, const std::string& alias) {
  if (alias == "DB") return dir.DbDir() / kDatabaseFileName;
  if (alias == "DBU") return dir.DbuDir() / kDatabaseFileName;
  throw std::runtime_error("unknown alias " + alias);
}

}  // namespace

WorkDir::WorkDir(int b0_rows) { demo::BuildDemo(path(), b0_rows); }

bool WorkDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::string WorkDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + File(name).string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WorkDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + File(name).string());
}

void WorkDir::Remove(const std::string& name) const { std::filesystem::remove(File(name)); }

std::vector<SqlRow> WorkDir::Sql(const std::string& alias, const std::string& sql) const {
  // The server may be writing at the same moment: wait for it as it waits for others.
  SqliteDb db = OpenSqliteFile(DatabaseFile(*this, alias));
  sqlite3_stmt* raw_statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw_statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db.get()));
  }
  SqliteStatement statement(raw_statement);
  std::vector<SqlRow> rows;
  for (;;) {
    const int step = sqlite3_step(statement.get());
    if (step == SQLITE_DONE) return rows;
    if (step != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db.get()));
    SqlRow& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
      const unsigned char* text = sqlite3_column_text(statement.get(), i);
      if (text == nullptr) {
        row.emplace_back();
      } else {
        row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                     static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), i))));
      }
    }
  }
}

std::string WorkDir::SqlValue(const std::string& alias, const std::string& sql) const {
  const std::vector<SqlRow> rows = Sql(alias, sql);
  if (rows.empty() || rows[0].empty() || !rows[0][0]) throw std::runtime_error("no value: " + sql);
  return *rows[0][0];
}

int WorkDir::Count(const std::string& alias, const std::string& from) const {
  return std::stoi(SqlValue(alias, "SELECT COUNT(*) FROM " + from));
}

}  // namespace dravel::test_support
