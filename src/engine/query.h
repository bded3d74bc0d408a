// A query: an SQL text run in a session on one alias, read through a forward
// cursor, and (when live over one table) edited row by row.
//
// Every error a query raises is a DatabaseError whose message begins with the
// query's name, a colon and a space ("QueryS1: no such table: S1"), except
// ListIndexError from AppendRecord. Texts are Windows-1251.
//
// Threads: one thread at a time, like its session. The session must outlive
// the query.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "engine/params.h"
#include "platform/text_lines.h"
#include "platform/variant.h"

namespace dravel {

class Session;
class StoreCursor;

class Query {
 public:
  // A closed query with no SQL text, live (RequestLive) off.
  Query(Session& session, std::string name);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  const std::string& name() const { return name_; }
  Session& session() { return session_; }

  // The alias the query runs on (DatabaseName): "DB" or "DBU".
  const std::string& database_name() const { return database_name_; }
  void set_database_name(std::string alias) { database_name_ = std::move(alias); }

  // Live: the result is updatable when the text is a plain SELECT over one
  // table (no DISTINCT, grouping, compound or join); otherwise, and always
  // when not live, the result is read-only. Takes effect at the next Open().
  bool request_live() const { return request_live_; }
  void set_request_live(bool live) { request_live_ = live; }

  // Declared fields: a fixed list of fields the query delivers, in this
  // order, instead of the columns of its result. At each Open() every
  // declared field is bound to the result column of its name (letter case
  // ignored), its kind checked by groups (see BindDeclaredFields); columns no
  // declared field names are not delivered. A binding that fails fails the
  // open ("Field '%s' not found", "Type mismatch for field '%s', expecting:
  // %s actual: %s", prefixed like every error of the query). An empty list:
  // the result's columns are the fields. Closes the query; takes effect at
  // the next Open().
  void SetDeclaredFields(std::vector<FieldDef> fields);
  const std::vector<FieldDef>& declared_fields() const { return declared_; }

  // ---- SQL text ----

  const TextLines& sql() const { return sql_; }
  // The lines, each followed by CR LF.
  std::string SqlText() const;
  // Replaces the text as one change: closes the query (releasing its
  // statement) and rebuilds the parameters from the new text, a parameter
  // whose name the old list had keeping its value (see ParseSqlParams).
  void SetSql(TextLines lines);
  // The same, with `text` cut into lines at CR LF, lone CR or lone LF.
  void SetSqlText(std::string_view text);

  // Parameters of the text; values may be set between SetSql() and Open().
  Params& params() { return params_; }
  const Params& params() const { return params_; }

  // ---- running ----

  // Opens the result and stands on its first row (eof() when it has none).
  // Fails with "No SQL statement available" for a blank text, "No value for
  // parameter '%s'" (the first parameter without a value), the engine's text
  // for a text it cannot run, and "Error creating cursor handle" for a
  // statement that yields no rows: that statement has run by then and its
  // effect stays. After a failure the query is closed. Opening an open query
  // does nothing.
  void Open();
  // Releases the result. Closing a closed query does nothing.
  void Close();
  bool active() const { return cursor_ != nullptr; }

  // Runs the text as a statement; its rows, if any, are dropped.
  // Fails with "Cannot perform this operation on an open dataset" when open,
  // else as Open() does (but without "Error creating cursor handle").
  void ExecSQL();
  // Rows inserted, changed or deleted by the last ExecSQL().
  int rows_affected() const { return rows_affected_; }

  // ---- the open result ----
  // A closed query has no fields and stands at eof; the rest REQUIRES active().

  // True when the cursor stands past the last row.
  bool eof() const;
  // Moves to the next row; at the last row, to eof.
  void Next();

  // The fields of the result, in column order, or the declared fields in
  // their order (with the read-only marks of their columns). Read-only: every
  // field of a query that is not live, and every column that is not a table's
  // column (an expression) or is an AutoInc column.
  const std::vector<FieldDef>& fields() const;
  int field_count() const { return static_cast<int>(fields().size()); }
  // Index of the field of that name (case ignored), -1 when none.
  int FieldIndex(std::string_view name) const;

  // The current row's values, one per field (Null for SQL NULL), each of
  // its field's kind. A declared field's value is converted from its
  // column's kind: a Currency column's value behind a Float field is a
  // double, a SmallInt column's behind an Integer field an integer; a Date
  // field drops a time of day. A text is delivered whole, however wide its
  // field is declared. An integer outside the range of its declared field
  // fails the row: "Value %s of field '%s' is out of range".
  // REQUIRES: !eof().
  const std::vector<Variant>& row() const;
  // One value of the row, read alone where the store can (cheaper than row()
  // for a caller that wants a few of the fields).
  const Variant& value(int field) const;
  // The current row's text of `field` as UTF-8 bytes straight from the
  // database's buffer, without a Variant; nullopt for NULL. Valid until the
  // next Next(), Delete() or Close(). Meant for fields of the text kinds
  // (String, FixedChar, Memo, FmtMemo), whose bytes are their text; other
  // kinds give whatever textual form the database has for the value.
  // REQUIRES: !eof(), 0 <= field < field_count().
  std::optional<std::string_view> TextUtf8(int field) const;
  // Whether value(field) is always TextUtf8(field) converted to Windows-1251
  // (a text field read as its column stores it), so that a caller may take
  // the UTF-8 instead. False where the store cannot promise it.
  // REQUIRES: active(), 0 <= field < field_count().
  bool TextIsValue(int field) const;

  // Whether rows may be deleted and appended through the query.
  bool can_modify() const;

  // Deletes the current row; the cursor then stands on the next row (eof
  // when it was the last). Fails with "Cannot modify a read-only dataset"
  // when !can_modify(). REQUIRES: !eof().
  void Delete();

  // Appends a row: values[i] is assigned to field i; an empty (unassigned)
  // Variant leaves the field as a fresh row has it (its default). Throws
  // ListIndexError "List index out of bounds (%d)" (the field count) when
  // there are more values than fields, with nothing appended; "Cannot modify
  // a read-only dataset" when !can_modify(); "Field '%s' cannot be modified"
  // for a value given to a read-only field. The row is written at once; the
  // cursor keeps its place (the new row is not part of the open result).
  void AppendRecord(const std::vector<Variant>& values);

 private:
  void CheckRunnable() const;
  [[noreturn]] void Fail(std::string_view message) const;

  Session& session_;
  std::string name_;
  std::string database_name_;
  bool request_live_ = false;
  std::vector<FieldDef> declared_;
  TextLines sql_;
  std::string engine_text_;  // the text with markers rewritten, UTF-8
  Params params_;
  std::unique_ptr<StoreCursor> cursor_;
  int rows_affected_ = 0;
};

}  // namespace dravel
