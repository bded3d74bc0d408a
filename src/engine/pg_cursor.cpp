/*
 * Runs a client's query and hands out its rows one at a time as typed fields. Open declares a
 * server cursor and fetches the first packet, from which the constructor builds the fields and
 * loads the first row. Next walks the packet and fetches another when a full one is used up. Most
 * values are converted only when value() or row() asks. For a live query over one table, a hidden
 * ctid leads each row; first_column_ shifts field positions past it, and DeleteCurrent uses it to
 * find the row.
 */
#include "engine/pg_cursor.h"

#include <libpq-fe.h>

#include <algorithm>

#include "engine/column_types.h"
#include "engine/field_binding.h"
#include "engine/pg_text.h"
#include "engine/pg_values.h"
#include "engine/quote_identifier.h"
#include "engine/simple_select.h"
#include "engine/text_codec.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
// A transaction begun here has three ways out: committed when the first packet holds all the rows,
// rolled back on an error, or left open for StreamRows.
std::unique_ptr<PgCursor> PgCursor::Open(PgConnection& connection, const std::string& utf8, const Params& params,
                                         const StoreConnection::CursorOptions& options) {
  PgText text = connection.Read(utf8);
  std::vector<std::optional<std::string>> values;
  std::vector<bool> binary;
  PgParamTexts(text, params, values, binary);
  if (!text.rows) {
    // Rows of a statement with effects (RETURNING, SHOW) are held whole.
    PgResult result = connection.Exec(text.sql, values, binary);
    if (PQnfields(result.get()) == 0) throw DatabaseError("Error creating cursor handle");
    // The empty name marks rows that are all in the packet: Next then fetches no more, and
    // CloseCursor does nothing.
    return std::unique_ptr<PgCursor>(new PgCursor(connection, {}, std::move(result), false, options));
  }
  // A live plain SELECT over one table reads the ctid first.
  std::optional<SimpleSelect> simple = options.live ? ParseSimpleSelect(text.sql) : std::nullopt;
  // With select_end at 6, "SELECT name FROM t" becomes "SELECT ctid, name FROM t".
  std::string sql = simple ? text.sql.substr(0, simple->select_end) + " ctid," + text.sql.substr(simple->select_end)
                           : text.sql;
  std::string name = connection.NextCursorName();
  // Declared in a transaction of the query's own unless one runs: its rows
  // stream while the client reads on (pg_connection.h).
  bool own_unit = !connection.InTransaction();
  if (own_unit) connection.Begin();
  PgResult first;
  try {
    connection.Exec("DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + sql, values, binary);
    first = connection.FetchRows(name);
    // 999 rows prove the end of the result; exactly 1000 do not, so the cursor stays and a later
    // fetch may come back empty. In the user's own transaction the cursor stays too, as a COMMIT
    // here would end that transaction.
    if (own_unit && PQntuples(first.get()) < PgConnection::kPacketRows) {
      // All the rows are here: nothing to keep on the server.
      connection.CloseAndCommit(name);
      name.clear();
    }
  } catch (const DatabaseError&) {
    if (own_unit) connection.Rollback();
    throw;
  }
  std::unique_ptr<PgCursor> cursor;
  try {
    cursor.reset(new PgCursor(connection, name, std::move(first), simple.has_value(), options));
  } catch (...) {
    if (own_unit && !name.empty()) connection.Rollback();
    throw;
  }
  // Streaming starts last because building the fields may query the catalog through Exec, which
  // would settle the transaction at once and make the server store the remaining rows.
  if (own_unit && !cursor->cursor_.empty()) connection.StreamRows(name);
  return cursor;
}

PgCursor::PgCursor(PgConnection& connection, std::string cursor, PgResult first, bool with_ctid,
                   const StoreConnection::CursorOptions& options)
    : connection_(connection), cursor_(std::move(cursor)), packet_(std::move(first)) {
  // Counted before Build, since CloseRows takes one off the count on each way out. The destructor
  // does not run when a constructor throws, so the handler below closes the cursor.
  if (!cursor_.empty()) connection_.CursorOpened();
  try {
    Build(with_ctid, options);
  } catch (...) {
    CloseCursorQuietly();
    throw;
  }
}

void PgCursor::Build(bool with_ctid, const StoreConnection::CursorOptions& options) {
  first_column_ = with_ctid ? 1 : 0;
  BuildFields(options.live);
  if (options.declared != nullptr) {
    FieldBinding binding = BindDeclaredFields(*options.declared, fields_);
    if (!columns_.empty()) {
      std::vector<std::string> bound;
      // Append pairs columns_ with fields_ by position, so the names follow the declared order:
      // result columns id, name with declared fields name, id give name, id.
      for (const FieldSource& source : binding.sources) bound.push_back(columns_[source.column]);
      columns_ = std::move(bound);
    }
    fields_ = std::move(binding.fields);
    sources_ = std::move(binding.sources);
  } else {
    sources_.resize(fields_.size());
    for (size_t i = 0; i < sources_.size(); ++i) sources_[i].column = static_cast<int>(i);
  }
  row_.Resize(fields_.size());
  if (PQntuples(packet_.get()) == 0) {
    eof_ = true;
    CloseCursor();
  } else {
    LoadRow();
  }
}

namespace {

// A table column's comment may give its declared type as SQLite keeps it
// ("MEMO TEXT(15)", "CURRENCY"): a kind that PostgreSQL has no type of its
// own for, and a memo's size, come from it when it falls in the group of the
// column's own type (docs/ENGINE.md). Any other comment changes nothing.
ColumnType WithDeclaredType(const ColumnType& type, const std::string& comment) {
  const ColumnType declared = KindOfDeclaredType(comment);
  switch (declared.kind) {
    case FieldKind::kCurrency:
    case FieldKind::kMemo:
    case FieldKind::kFmtMemo:
    case FieldKind::kGraphic: return SameKindGroup(declared.kind, type.kind) ? declared : type;
    default: return type;
  }
}

}  // namespace

PgCursor::~PgCursor() { CloseCursorQuietly(); }

void PgCursor::CloseCursorQuietly() noexcept {
  try {
    CloseCursor();
  } catch (const Error&) {
    // The cursor goes with the transaction or the connection (or with the
    // CLOSE ALL of its return to the pool).
  }
}

void PgCursor::BuildFields(bool live) {
  pg_result* r = packet_.get();
  int count = PQnfields(r);
  unsigned int table = 0;
  // Stays true only while each column comes straight from the same table; a single expression or a
  // second table leaves table_ unset and clears columns_.
  bool one_table = first_column_ == 1;
  // Holds the ctid's type too, so types_ is indexed by result column and not by field.
  for (int col = 0; col < count; ++col) types_.push_back(PQftype(r, col));
  for (int col = first_column_; col < count; ++col) {
    FieldDef f;
    f.name = Utf8ToCp1251(PQfname(r, col));
    Oid column_table = PQftable(r, col);
    int attnum = PQftablecol(r, col);
    ColumnType type = KindOfPgType(types_[col], PQfmod(r, col), column_table != InvalidOid);
    if (type.kind == FieldKind::kString && column_table == InvalidOid) {
      // An expression's text: as wide as its longest value in the first packet.
      size_t longest = 0;
      for (int row = 0; row < PQntuples(r); ++row) {
        if (!PQgetisnull(r, row, col)) longest = std::max(longest, Utf8CharCount(PQgetvalue(r, row, col)));
      }
      // Values of 3 and 12 characters give 12; no rows, or only nulls and empty texts, give 1.
      type.size = longest > 0 ? static_cast<int>(longest) : 1;
    }
    f.kind = type.kind;
    f.size = type.size;
    std::string column_name;
    if (column_table != InvalidOid && attnum > 0) {
      const PgConnection::TableInfo& info = connection_.Table(column_table);
      auto found = info.columns.find(attnum);
      if (found != info.columns.end()) {
        column_name = found->second;
        f.origin = OriginOf(info.name, column_name);
      }
      auto comment = info.comments.find(attnum);
      if (comment != info.comments.end()) {
        const ColumnType declared = WithDeclaredType(type, comment->second);
        f.kind = declared.kind;
        f.size = declared.size;
      }
    }
    f.read_only = !live || column_table == InvalidOid || f.kind == FieldKind::kAutoInc;
    if (table == 0) table = column_table;
    one_table = one_table && column_table != InvalidOid && column_table == table && !column_name.empty();
    // Pushed even when empty, to keep columns_ in step with fields_. These are the table's own
    // names, which MakeNamesUnique does not touch.
    columns_.push_back(column_name);
    fields_.push_back(std::move(f));
  }
  MakeNamesUnique(fields_);
  if (one_table && table != 0) {
    table_ = connection_.Table(table).quoted_name;
  } else {
    columns_.clear();
  }
}

// The view points into packet_ and ends with the next Fetch. A null gives nullopt, an empty text
// an empty view.
std::optional<std::string_view> PgCursor::Text(int col) const {
  pg_result* r = packet_.get();
  if (PQgetisnull(r, row_in_packet_, col)) return std::nullopt;
  return std::string_view(PQgetvalue(r, row_in_packet_, col),
                          static_cast<size_t>(PQgetlength(r, row_in_packet_, col)));
}

std::optional<std::string_view> PgCursor::TextUtf8(int field) const {
  return Text(first_column_ + sources_[field].column);
}

// True when the server's text can be used unconverted: a text field, no conversion from its
// declaration, and no binary column, whose text is an encoding such as hex.
bool PgCursor::TextIsValue(int field) const {
  return IsTextKind(fields_[field].kind) && sources_[field].read == ValueRead::kAsField &&
         !IsPgBinaryType(types_[first_column_ + sources_[field].column]);
}

// Reads at once only what may fail the row (an integer out of its declared
// field's range); the rest waits for value() or row().
void PgCursor::LoadRow() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (sources_[i].read == ValueRead::kAsField) {
      row_.Defer(i);
    } else {
      int col = first_column_ + sources_[i].column;
      row_.Set(i, ReadPgBoundValue(Text(col), types_[col], fields_[i], sources_[i].read));
    }
  }
}

Variant PgCursor::ReadValue(size_t field) const {
  int col = first_column_ + sources_[field].column;
  return ReadPgValue(Text(col), types_[col], fields_[field].kind);
}

// Deferred fields are converted from the packet's current row, so they have to be asked for before
// Next moves on.
const std::vector<Variant>& PgCursor::row() const {
  return row_.All([this](size_t field) { return ReadValue(field); });
}

const Variant& PgCursor::value(int field) const {
  return row_.Get(static_cast<size_t>(field), [this](size_t f) { return ReadValue(f); });
}

void PgCursor::Fetch() {
  // The old packet is freed before the new one arrives, so that two are not held at once.
  packet_.reset();
  packet_ = connection_.FetchRows(cursor_);
  row_in_packet_ = 0;
}

void PgCursor::Next() {
  if (eof_) return;
  ++row_in_packet_;
  if (row_in_packet_ >= PQntuples(packet_.get())) {
    // A packet of 400 rows ends the query without another round trip. After one of 1000 there may
    // be more: a result of exactly 2000 rows takes a third, empty fetch.
    bool more = !cursor_.empty() && PQntuples(packet_.get()) == PgConnection::kPacketRows;
    if (more) {
      try {
        Fetch();
      } catch (const Error&) {
        // The failed fetch has left no packet, so the cursor must count as ended.
        eof_ = true;
        throw;
      }
    }
    if (!more || PQntuples(packet_.get()) == 0) {
      eof_ = true;
      row_.Clear();
      CloseCursor();
      return;
    }
  }
  LoadRow();
}

void PgCursor::CloseCursor() {
  if (cursor_.empty()) return;
  std::string name = std::move(cursor_);
  // Emptied before CloseRows, which may throw: a second call, as from the destructor, then does
  // nothing and the count falls once.
  cursor_.clear();
  connection_.CloseRows(name);
}

// Needs a current row and the ctid in column 0. If store is the cursor's own connection, Exec
// settles the streaming first and the held cursor goes on. The deleted row is still in the packet,
// so Next steps past it.
void PgCursor::DeleteCurrent(StoreConnection& store) {
  PgConnection& writer = static_cast<PgConnection&>(store);  // a connection of the same database
  std::vector<std::optional<std::string>> ctid = {std::string(*Text(0))};
  writer.Exec("DELETE FROM " + table_ + " WHERE ctid = $1::tid", ctid);
  Next();
}

void PgCursor::Append(StoreConnection& store, const std::vector<Variant>& values) {
  PgConnection& writer = static_cast<PgConnection&>(store);
  std::string names, markers;
  std::vector<std::optional<std::string>> texts;
  std::vector<bool> binary;
  for (size_t i = 0; i < values.size(); ++i) {
    // An empty value is left out so that the column's default applies. Markers count the values
    // sent: for columns a, b, c with b empty, a gets $1 and c gets $2.
    if (values[i].is_empty()) continue;
    if (!texts.empty()) {
      names += ", ";
      markers += ", ";
    }
    names += QuoteIdentifier(columns_[i]);
    bool is_binary = false;
    texts.push_back(PgParamText(values[i], fields_[i].kind, is_binary));
    binary.push_back(is_binary);
    markers += '$';
    markers += std::to_string(texts.size());
  }
  // SQL allows no empty column list, so a row without values is written with DEFAULT VALUES.
  writer.Exec("INSERT INTO " + table_ +
                  (texts.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + markers + ")"),
              texts, binary);
}

}  // namespace dravel
