// Creates one table through the engine and inserts its rows with one kept
// statement, each value stored in the form its column's kind asks for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/field_def.h"
#include "engine/session.h"
#include "platform/variant.h"

namespace dravel::demo {

struct Column {
  std::string name;
  std::string type;  // the declared type ("VARCHAR(15)", "MEMO TEXT(15)", ...)
};

class TableWriter {
 public:
  // Creates `table` on `alias` (Windows-1251 names) with `columns`.
  TableWriter(Session& session, std::string alias, std::string table, std::vector<Column> columns);

  // REQUIRES: one value per column.
  void Insert(const std::vector<Variant>& row);

  const std::vector<Column>& columns() const { return columns_; }
  int size() const { return static_cast<int>(columns_.size()); }

 private:
  Session& session_;
  std::string alias_;
  std::vector<Column> columns_;
  std::vector<FieldKind> kinds_;
  std::string insert_;
};

}  // namespace dravel::demo
