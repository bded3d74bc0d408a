#include "table_writer.h"

#include "engine/column_types.h"
#include "engine/engine_config.h"
#include "engine/storage.h"

namespace dravel::demo {
namespace {

// The demo's declared types that PostgreSQL spells otherwise; the kinds stay
// (docs/ENGINE.md: a Currency field binds to a Float column, a Memo to text)
// and the declared type is kept in the column's comment.
std::string PostgresType(const std::string& declared) {
  if (declared.starts_with("MEMO")) return "TEXT";
  if (declared == "CURRENCY") return "DOUBLE PRECISION";
  if (declared == "GRAPHIC") return "BYTEA";
  return declared;
}

}  // namespace

TableWriter::TableWriter(Session& session, std::string alias, std::string table, std::vector<Column> columns)
    : session_(session), alias_(std::move(alias)), columns_(std::move(columns)) {
  const bool postgres = IsPostgresLocation(EngineConfig::Resolve(alias_));
  std::string create = "CREATE TABLE " + table + " (";
  insert_ = "INSERT INTO " + table + " VALUES (";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) {
      create += ", ";
      insert_ += ", ";
    }
    create += columns_[i].name + " " + (postgres ? PostgresType(columns_[i].type) : columns_[i].type);
    insert_ += "?";
    kinds_.push_back(KindOfDeclaredType(columns_[i].type).kind);
  }
  session_.Execute(alias_, create + ")");
  insert_ += ")";
  // The declared type goes into the column's comment, where the engine reads
  // a memo's size and Currency (docs/ENGINE.md).
  for (const Column& column : columns_) {
    if (postgres && PostgresType(column.type) != column.type) {
      session_.Execute(alias_, "COMMENT ON COLUMN " + table + "." + column.name + " IS '" + column.type + "'");
    }
  }
}

void TableWriter::Insert(const std::vector<Variant>& row) { session_.Execute(alias_, insert_, row, kinds_); }

}  // namespace dravel::demo
