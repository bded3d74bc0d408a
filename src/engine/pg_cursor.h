// The open result of a query on PostgreSQL, fetched in packets from a cursor
// WITH HOLD (see pg_connection.h), or held whole for a statement that
// returns rows but cannot stand in a cursor (INSERT ... RETURNING).
// A live plain SELECT over one table reads each row's ctid alongside, to
// delete the row again. Engine-internal: the PostgreSQL store's cursor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_binding.h"
#include "engine/pg_connection.h"
#include "engine/row_values.h"
#include "engine/store.h"

namespace dravel {

class PgCursor : public StoreCursor {
 public:
  static std::unique_ptr<PgCursor> Open(PgConnection& connection, const std::string& utf8, const Params& params,
                                        const StoreConnection::CursorOptions& options);
  ~PgCursor() override;
  PgCursor(const PgCursor&) = delete;
  PgCursor& operator=(const PgCursor&) = delete;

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
  PgCursor(PgConnection& connection, std::string cursor, PgResult first, bool with_ctid,
           const StoreConnection::CursorOptions& options);
  void Build(bool with_ctid, const StoreConnection::CursorOptions& options);
  void BuildFields(bool live);
  void Fetch();
  void LoadRow();
  Variant ReadValue(size_t field) const;
  void CloseCursor();
  void CloseCursorQuietly() noexcept;
  std::optional<std::string_view> Text(int col) const;

  PgConnection& connection_;
  std::string cursor_;  // the server's cursor while it has rows; empty when held whole
  PgResult packet_;
  int row_in_packet_ = 0;
  int first_column_ = 0;              // 1 when column 0 is the ctid
  std::string table_;                 // updatable: "schema"."table" (UTF-8); else empty
  std::vector<std::string> columns_;  // updatable: the table column of each field (UTF-8)
  std::vector<FieldDef> fields_;
  std::vector<FieldSource> sources_;
  std::vector<unsigned int> types_;  // the type of each result column
  RowValues row_;
  bool eof_ = false;
};

}  // namespace dravel
