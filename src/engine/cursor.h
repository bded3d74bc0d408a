// The open result of a query: a prepared statement stepped forward, its
// fields, the current row, and (for an updatable result) the table and the
// row ids that locate its rows. Engine-internal; Query wraps it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/field_binding.h"
#include "engine/field_def.h"
#include "engine/params.h"
#include "platform/variant.h"

namespace dravel {

// Binds the values of `params` to the markers of `stmt` in order. Throws
// DatabaseError "No value for parameter '%s'" for a marker the engine found
// that is not one of the parameters (a "?" or colon-name left in the text).
void BindParams(Connection& connection, sqlite3_stmt* stmt, const Params& params);

class Cursor {
 public:
  // How many rows are read ahead to learn the kinds and widths of
  // expression columns (which have no declared type).
  static constexpr int kLookAheadRows = 1000;

  struct Options {
    bool live = false;  // RequestLive
    // The query's declared fields, or null: the result's columns are the
    // fields. Must outlive the constructor only.
    const std::vector<FieldDef>* declared = nullptr;
  };

  // Prepares `utf8` (one statement, "?" markers) with `params` bound, and
  // stands on the first row. The statement yields rows: the caller checked.
  // With declared fields, they are bound to the result's columns (see
  // BindDeclaredFields) and are the cursor's fields. Throws DatabaseError
  // with the engine's text, or the binding's.
  Cursor(Connection& connection, const std::string& utf8, const Params& params, Options options);
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  const std::vector<FieldDef>& fields() const { return fields_; }
  const std::vector<Variant>& row() const { return row_; }
  bool eof() const { return eof_; }
  bool updatable() const { return !table_.empty(); }

  void Next();
  // Edits run on `writer`, a connection of the same database: the cursor's
  // own may stand in an older view of it (see session.h).
  // REQUIRES: updatable() && !eof().
  void DeleteCurrent(Connection& writer);
  // REQUIRES: updatable(); values.size() <= fields().size(); values for
  // read-only fields are empty.
  void Append(Connection& writer, const std::vector<Variant>& values);

 private:
  struct Inferred;

  StatementPtr PrepareBound(const std::string& utf8, const Params& params);
  void TryMakeUpdatable(const std::string& utf8, const Params& params);
  void BuildFields(bool live);
  void InferExpressionKinds(const Params& params, const std::vector<int>& expression_fields);
  void BindDeclared(const std::vector<FieldDef>& declared);
  void Step();
  void LoadRow();

  Connection& connection_;
  StatementPtr stmt_;
  int first_column_ = 0;       // 1 when column 0 is the row id
  std::string table_;          // updatable result: its table (UTF-8); else empty
  std::string rowid_name_;     // the name the row id goes by in that table
  std::vector<std::string> columns_;  // updatable result: table column of each field (UTF-8)
  std::vector<FieldDef> fields_;
  std::vector<FieldSource> sources_;  // the result column of each field, fixed at open
  std::vector<Variant> row_;
  std::int64_t rowid_ = 0;
  bool eof_ = false;
};

}  // namespace dravel
