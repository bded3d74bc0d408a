#include "table_writer.h"

#include "engine/column_types.h"

namespace dravel::demo {

TableWriter::TableWriter(Session& session, std::string alias, std::string table, std::vector<Column> columns)
    : session_(session), alias_(std::move(alias)), columns_(std::move(columns)) {
  std::string create = "CREATE TABLE " + table + " (";
  insert_ = "INSERT INTO " + table + " VALUES (";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) {
      create += ", ";
      insert_ += ", ";
    }
    create += columns_[i].name + " " + columns_[i].type;
    insert_ += "?";
    kinds_.push_back(KindOfDeclaredType(columns_[i].type).kind);
  }
  session_.Execute(alias_, create + ")");
  insert_ += ")";
}

void TableWriter::Insert(const std::vector<Variant>& row) { session_.Execute(alias_, insert_, row, kinds_); }

}  // namespace dravel::demo
