#include "engine/cursor.h"

#include <sqlite3.h>

#include <cstring>

#include "engine/column_types.h"
#include "engine/names.h"
#include "engine/quote_identifier.h"
#include "engine/simple_select.h"
#include "engine/sqlite_values.h"
#include "engine/table_file_names.h"
#include "engine/text_codec.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

bool NamesAny(const std::vector<FieldDef>& fields, const std::string& name) {
  for (const FieldDef& f : fields) {
    if (SameName(f.name, name)) return true;
  }
  return false;
}

}  // namespace

// What the values of an expression column showed.
struct Cursor::Inferred {
  int storage = SQLITE_NULL;  // of the first value that was not null
  bool any_real = false;
  bool fits32 = true;
  size_t longest = 0;

  void See(sqlite3_stmt* stmt, int col) {
    int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_NULL) return;
    if (storage == SQLITE_NULL) storage = type;
    if (type == SQLITE_FLOAT) any_real = true;
    if (type == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(stmt, col);
      if (v < INT32_MIN || v > INT32_MAX) fits32 = false;
    }
    if (storage == SQLITE_TEXT) {
      const unsigned char* text = sqlite3_column_text(stmt, col);
      size_t chars = Utf8CharCount(
          std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, col))));
      if (chars > longest) longest = chars;
    }
  }

  ColumnType Kind() const {
    switch (storage) {
      case SQLITE_INTEGER:
        if (any_real) return {FieldKind::kFloat, 0};
        return {fits32 ? FieldKind::kInteger : FieldKind::kLargeInt, 0};
      case SQLITE_TEXT: return {FieldKind::kString, longest > 0 ? static_cast<int>(longest) : 1};
      case SQLITE_BLOB: return {FieldKind::kBlob, 0};
      default: return {FieldKind::kFloat, 0};  // no value seen: numbers are the likelier
    }
  }
};

void BindParams(Connection& connection, sqlite3_stmt* stmt, const Params& params) {
  int count = sqlite3_bind_parameter_count(stmt);
  // A marker the engine sees that is not one of ours (a "?" written in the
  // text, a colon-name left by a doubled colon) has no value either.
  for (int i = 1; i <= count; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    if (name != nullptr || i > params.size()) {
      std::string shown = name != nullptr ? Utf8ToCp1251(name + 1) : std::string("?");
      throw DatabaseError(FormatMessage("No value for parameter '%s'", shown));
    }
    if (BindValue(stmt, i, params[i - 1].value, std::nullopt) != SQLITE_OK) connection.ThrowError();
  }
}

StatementPtr PrepareOne(Connection& connection, std::string_view utf8, const Params& params) {
  size_t tail = 0;
  StatementPtr stmt = connection.Prepare(utf8, &tail);
  if (!stmt) throw DatabaseError("No SQL statement available");
  // A second statement after it is refused: a query runs one statement.
  if (tail < utf8.size() && connection.Prepare(utf8.substr(tail))) {
    throw DatabaseError("Only one SQL statement may be run at a time");
  }
  BindParams(connection, stmt.get(), params);
  return stmt;
}

struct Cursor::WithRowId {
  StatementPtr stmt;
  std::string table;       // UTF-8, as the engine names it
  std::string rowid_name;  // the name the row id goes by in that table
  bool updatable = false;  // every other column is a column of that table
};

std::unique_ptr<Cursor> Cursor::Open(Connection& connection, const std::string& text, const Params& params,
                                     const StoreConnection::CursorOptions& options) {
  const std::string utf8 = WithTableNames(text);
  std::optional<WithRowId> with_rowid;
  if (options.live) with_rowid = PrepareWithRowId(connection, utf8, params);
  StatementPtr stmt = with_rowid ? std::move(with_rowid->stmt) : PrepareOne(connection, utf8, params);
  if (sqlite3_column_count(stmt.get()) == 0) {
    // Not a query: it runs, its effect stays, and the open fails.
    RunToEnd(connection, stmt.get());
    throw DatabaseError("Error creating cursor handle");
  }
  return std::unique_ptr<Cursor>(
      new Cursor(connection, std::move(stmt), with_rowid ? &*with_rowid : nullptr, options));
}

// A plain SELECT over one table is prepared with the row id spliced in as its
// first column, so that the one statement both reads and locates the rows.
// Nullopt for any other text, and when the spliced text cannot be prepared
// (a view, a table without row ids): the text is then prepared as it is.
std::optional<Cursor::WithRowId> Cursor::PrepareWithRowId(Connection& connection, const std::string& utf8,
                                                          const Params& params) {
  std::optional<SimpleSelect> simple = ParseSimpleSelect(utf8);
  if (!simple) return std::nullopt;
  // The row id goes by the first of its three names that no column took.
  std::vector<std::string> table_columns;
  try {
    StatementPtr probe = connection.Prepare("SELECT * FROM " + QuoteIdentifier(simple->table) + " LIMIT 0");
    for (int i = 0; probe && i < sqlite3_column_count(probe.get()); ++i) {
      table_columns.emplace_back(sqlite3_column_name(probe.get(), i));
    }
  } catch (const Error&) {
    return std::nullopt;  // no such table, say: the text itself gives the error
  }
  WithRowId result;
  for (const char* candidate : {"rowid", "_rowid_", "oid"}) {
    bool taken = false;
    for (const std::string& c : table_columns) taken = taken || sqlite3_stricmp(c.c_str(), candidate) == 0;
    if (!taken) {
      result.rowid_name = candidate;
      break;
    }
  }
  if (result.rowid_name.empty()) return std::nullopt;

  std::string spliced =
      utf8.substr(0, simple->select_end) + " " + result.rowid_name + "," + utf8.substr(simple->select_end);
  try {
    result.stmt = PrepareOne(connection, spliced, params);
  } catch (const Error&) {
    return std::nullopt;
  }
  sqlite3_stmt* stmt = result.stmt.get();
  const char* rowid_table = sqlite3_column_table_name(stmt, 0);
  if (sqlite3_column_count(stmt) < 1 || rowid_table == nullptr) return std::nullopt;
  result.table = rowid_table;
  result.updatable = sqlite3_stmt_readonly(stmt) && sqlite3_stricmp(simple->table.c_str(), rowid_table) == 0;
  for (int i = 1; result.updatable && i < sqlite3_column_count(stmt); ++i) {
    const char* db = sqlite3_column_database_name(stmt, i);
    const char* t = sqlite3_column_table_name(stmt, i);
    result.updatable = db != nullptr && t != nullptr && std::strcmp(db, "main") == 0 &&
                       sqlite3_stricmp(rowid_table, t) == 0;
  }
  return result;
}

Cursor::Cursor(Connection& connection, StatementPtr stmt, const WithRowId* with_rowid,
               const StoreConnection::CursorOptions& options)
    : connection_(connection), stmt_(std::move(stmt)) {
  if (with_rowid != nullptr) {
    first_column_ = 1;  // the row id: delivered to no field
    if (with_rowid->updatable) TakeUpdatable(*with_rowid);
  }
  BuildFields(options.live);

  std::vector<int> expression_fields;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const char* declared = sqlite3_column_decltype(stmt_.get(), first_column_ + static_cast<int>(i));
    if (declared != nullptr && *declared != '\0') continue;
    // Only the kinds of columns that will be delivered are worth reading ahead for.
    if (options.declared != nullptr && !NamesAny(*options.declared, fields_[i].name)) continue;
    expression_fields.push_back(static_cast<int>(i));
  }
  bool read_only_statement = sqlite3_stmt_readonly(stmt_.get()) != 0;
  // A statement with effects must not run twice: its first row has to do.
  if (!expression_fields.empty() && read_only_statement) InferExpressionKinds(expression_fields);

  int rc = sqlite3_step(stmt_.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) connection_.ThrowError();
  if (!expression_fields.empty() && !read_only_statement) {
    for (int f : expression_fields) {
      Inferred seen;
      if (rc == SQLITE_ROW) seen.See(stmt_.get(), first_column_ + f);
      ColumnType type = seen.Kind();
      fields_[f].kind = type.kind;
      fields_[f].size = type.size;
    }
  }
  // The columns are described: now the declared fields, if any, take their place.
  if (options.declared != nullptr) {
    BindDeclared(*options.declared);
  } else {
    sources_.resize(fields_.size());
    for (size_t i = 0; i < sources_.size(); ++i) sources_[i].column = static_cast<int>(i);
  }
  row_.Resize(fields_.size());
  if (rc == SQLITE_ROW) {
    LoadRow();
  } else {
    eof_ = true;
  }
}

void Cursor::TakeUpdatable(const WithRowId& with_rowid) {
  sqlite3_stmt* stmt = stmt_.get();
  for (int i = 1; i < sqlite3_column_count(stmt); ++i) columns_.emplace_back(sqlite3_column_origin_name(stmt, i));
  table_ = with_rowid.table;
  rowid_name_ = with_rowid.rowid_name;
}

void Cursor::BuildFields(bool live) {
  sqlite3_stmt* stmt = stmt_.get();
  int count = sqlite3_column_count(stmt);
  fields_.reserve(count - first_column_);
  for (int col = first_column_; col < count; ++col) {
    FieldDef f;
    f.name = Utf8ToCp1251(sqlite3_column_name(stmt, col));
    const char* declared = sqlite3_column_decltype(stmt, col);
    if (declared != nullptr && *declared != '\0') {
      ColumnType type = KindOfDeclaredType(declared);
      f.kind = type.kind;
      f.size = type.size;
    }
    const char* table = sqlite3_column_table_name(stmt, col);
    const char* column = sqlite3_column_origin_name(stmt, col);
    if (table != nullptr && column != nullptr) f.origin = OriginOf(table, column);
    f.read_only = !live || table == nullptr || f.kind == FieldKind::kAutoInc;
    fields_.push_back(std::move(f));
  }
  MakeNamesUnique(fields_);
}

void Cursor::InferExpressionKinds(const std::vector<int>& expression_fields) {
  std::vector<Inferred> seen(expression_fields.size());
  // The statement reads ahead, then starts over from its first row with the
  // same values bound: read-only, it gives the same rows again.
  sqlite3_stmt* stmt = stmt_.get();
  for (int n = 0; n < kLookAheadRows; ++n) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      std::string text = connection_.ErrorText();
      sqlite3_reset(stmt);
      throw DatabaseError(text);
    }
    for (size_t k = 0; k < expression_fields.size(); ++k) seen[k].See(stmt, first_column_ + expression_fields[k]);
  }
  sqlite3_reset(stmt);
  for (size_t k = 0; k < expression_fields.size(); ++k) {
    ColumnType type = seen[k].Kind();
    fields_[expression_fields[k]].kind = type.kind;
    fields_[expression_fields[k]].size = type.size;
  }
}

void Cursor::BindDeclared(const std::vector<FieldDef>& declared) {
  FieldBinding binding = BindDeclaredFields(declared, fields_);
  if (!columns_.empty()) {  // an updatable result: appends write the bound columns only
    std::vector<std::string> bound_columns;
    bound_columns.reserve(binding.sources.size());
    for (const FieldSource& source : binding.sources) bound_columns.push_back(columns_[source.column]);
    columns_ = std::move(bound_columns);
  }
  fields_ = std::move(binding.fields);
  sources_ = std::move(binding.sources);
}

void Cursor::LoadRow() {
  sqlite3_stmt* stmt = stmt_.get();
  if (first_column_ == 1) rowid_ = sqlite3_column_int64(stmt, 0);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const FieldSource& source = sources_[i];
    if (source.read == ValueRead::kAsField) {
      row_.Defer(i);
    } else {
      row_.Set(i, ReadBoundValue(stmt, first_column_ + source.column, fields_[i], source.read));
    }
  }
}

Variant Cursor::ReadValue(size_t field) const {
  return ReadColumn(stmt_.get(), first_column_ + sources_[field].column, fields_[field].kind);
}

const std::vector<Variant>& Cursor::row() const {
  return row_.All([this](size_t field) { return ReadValue(field); });
}

const Variant& Cursor::value(int field) const {
  return row_.Get(static_cast<size_t>(field), [this](size_t f) { return ReadValue(f); });
}

void Cursor::Step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) {
    LoadRow();
    return;
  }
  eof_ = true;
  row_.Clear();
  if (rc != SQLITE_DONE) connection_.ThrowError();
}

void Cursor::Next() {
  if (!eof_) Step();
}

std::optional<std::string_view> Cursor::TextUtf8(int field) const {
  sqlite3_stmt* stmt = stmt_.get();
  int col = first_column_ + sources_[field].column;
  const unsigned char* text = sqlite3_column_text(stmt, col);
  if (text == nullptr) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
}

bool Cursor::TextIsValue(int field) const {
  return IsTextKind(fields_[field].kind) && sources_[field].read == ValueRead::kAsField;
}

void Cursor::DeleteCurrent(StoreConnection& store) {
  Connection& writer = static_cast<Connection&>(store);  // a connection of the same database
  sqlite3_stmt* stmt =
      writer.Cached("DELETE FROM " + QuoteIdentifier(table_) + " WHERE " + rowid_name_ + " = ?");
  ScopedReset reset(stmt);
  sqlite3_bind_int64(stmt, 1, rowid_);
  RunToEnd(writer, stmt);
  Step();
}

void Cursor::Append(StoreConnection& store, const std::vector<Variant>& values) {
  Connection& writer = static_cast<Connection&>(store);  // a connection of the same database
  std::string names, markers;
  std::vector<size_t> assigned;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i].is_empty()) continue;
    if (!assigned.empty()) {
      names += ", ";
      markers += ", ";
    }
    names += QuoteIdentifier(columns_[i]);
    markers += "?";
    assigned.push_back(i);
  }
  std::string sql = "INSERT INTO " + QuoteIdentifier(table_) +
                    (assigned.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + markers + ")");
  sqlite3_stmt* stmt = writer.Cached(sql);
  ScopedReset reset(stmt);
  for (size_t k = 0; k < assigned.size(); ++k) {
    size_t f = assigned[k];
    if (BindValue(stmt, static_cast<int>(k) + 1, values[f], fields_[f].kind) != SQLITE_OK) writer.ThrowError();
  }
  RunToEnd(writer, stmt);
}

}  // namespace dravel
