// The open result of a query on SQLite: a prepared statement stepped forward,
// its fields, the current row, and (for an updatable result) the table and the
// row ids that locate its rows. Engine-internal: the SQLite store's cursor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/connection.h"
#include "engine/field_binding.h"
#include "engine/field_def.h"
#include "engine/params.h"
#include "engine/row_values.h"
#include "engine/store.h"
#include "platform/variant.h"

namespace dravel {

// Binds the values of `params` to the markers of `stmt` in order. Throws
// DatabaseError "No value for parameter '%s'" for a marker the engine found
// that is not one of the parameters (a "?" or colon-name left in the text).
void BindParams(Connection& connection, sqlite3_stmt* stmt, const Params& params);

// The one statement of `utf8`, prepared with `params` bound. Throws
// DatabaseError "No SQL statement available" for a text without one, "Only
// one SQL statement may be run at a time" for a text with a second.
StatementPtr PrepareOne(Connection& connection, std::string_view utf8, const Params& params);

class Cursor : public StoreCursor {
 public:
  // How many rows are read ahead to learn the kinds and widths of
  // expression columns (which have no declared type).
  static constexpr int kLookAheadRows = 1000;

  // Prepares `utf8` once with `params` bound (a live plain SELECT over one
  // table with the row id spliced in, so that its rows can be located) and
  // stands on the first row. With declared fields, they are bound to the
  // result's columns (see BindDeclaredFields) and are the cursor's fields.
  // Throws DatabaseError with the engine's text, the binding's, "Only one
  // SQL statement may be run at a time", or "Error creating cursor handle"
  // for a statement without rows (which has run by then).
  static std::unique_ptr<Cursor> Open(Connection& connection, const std::string& utf8, const Params& params,
                                      const StoreConnection::CursorOptions& options);
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  const std::vector<FieldDef>& fields() const override { return fields_; }
  const std::vector<Variant>& row() const override;
  const Variant& value(int field) const override;
  std::optional<std::string_view> TextUtf8(int field) const override;
  bool TextIsValue(int field) const override;
  bool eof() const override { return eof_; }
  bool updatable() const override { return !table_.empty(); }

  void Next() override;
  void DeleteCurrent(StoreConnection& writer) override;
  void Append(StoreConnection& writer, const std::vector<Variant>& values) override;

 private:
  struct Inferred;
  // A live result's statement with the row id in its column 0.
  struct WithRowId;

  Cursor(Connection& connection, StatementPtr stmt, const WithRowId* with_rowid,
         const StoreConnection::CursorOptions& options);
  static std::optional<WithRowId> PrepareWithRowId(Connection& connection, const std::string& utf8,
                                                   const Params& params);
  void TakeUpdatable(const WithRowId& with_rowid);
  void BuildFields(bool live);
  void InferExpressionKinds(const std::vector<int>& expression_fields);
  void BindDeclared(const std::vector<FieldDef>& declared);
  void Step();
  void LoadRow();
  Variant ReadValue(size_t field) const;

  Connection& connection_;
  StatementPtr stmt_;
  int first_column_ = 0;       // 1 when column 0 is the row id
  std::string table_;          // updatable result: its table (UTF-8); else empty
  std::string rowid_name_;     // the name the row id goes by in that table
  std::vector<std::string> columns_;  // updatable result: table column of each field (UTF-8)
  std::vector<FieldDef> fields_;
  std::vector<FieldSource> sources_;  // the result column of each field, fixed at open
  // Values read as their field's kind cannot fail and are read when first
  // asked for; the others are read, and checked, as the cursor steps.
  RowValues row_;
  std::int64_t rowid_ = 0;
  bool eof_ = false;
};

}  // namespace dravel
