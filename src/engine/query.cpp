/*
 * Runs one SQL text through its session's connection and passes reads and edits on to the cursor
 * that results. Setting the text prepares the parameters and the UTF-8 engine text once; Open and
 * ExecSQL check both before they reach the database. A non-null cursor is what makes the query
 * active, so closing is just dropping it. Database errors caught here are thrown again with the
 * query's name in front.
 */
#include "engine/query.h"

#include "engine/names.h"
#include "engine/session.h"
#include "engine/store.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return false;
  }
  return true;
}

}  // namespace

Query::Query(Session& session, std::string name) : session_(session), name_(std::move(name)) {}

// Defined here because the header only declares StoreCursor, and unique_ptr needs the whole type
// to delete it.
Query::~Query() = default;

void Query::SetDeclaredFields(std::vector<FieldDef> fields) {
  Close();
  declared_ = std::move(fields);
}

std::string Query::SqlText() const { return JoinLinesCrLf(sql_); }

void Query::SetSql(TextLines lines) {
  Close();
  // The lines must be stored before SqlText() joins them, and the old params_ must still be there
  // for RebuildParams to carry values over by name.
  sql_ = std::move(lines);
  ParsedSql parsed = ParseSqlParams(SqlText());
  params_ = RebuildParams(parsed, params_);
  engine_text_ = Cp1251ToUtf8(parsed.text);
}

void Query::SetSqlText(std::string_view text) { SetSql(SplitLines(text)); }

void Query::Fail(std::string_view message) const { throw DatabaseError(name_ + ": " + std::string(message)); }

void Query::CheckRunnable() const {
  if (IsBlank(engine_text_)) Fail("No SQL statement available");
  for (const Param& p : params_) {
    // Only an unassigned value is refused; an explicit Null counts as a value.
    if (p.value.is_empty()) Fail(FormatMessage("No value for parameter '%s'", p.name));
  }
}

void Query::Open() {
  if (active()) return;
  // Stays outside the try block: its errors already carry the query's name and would get it twice.
  CheckRunnable();
  try {
    StoreConnection::CursorOptions options{request_live_, declared_.empty() ? nullptr : &declared_};
    cursor_ = session_.Database(database_name_).Open(engine_text_, params_, options);
  } catch (const DatabaseError& e) {
    cursor_.reset();
    Fail(e.what());
  }
}

void Query::Close() { cursor_.reset(); }

void Query::ExecSQL() {
  if (active()) Fail("Cannot perform this operation on an open dataset");
  CheckRunnable();
  try {
    // When Run throws, rows_affected_ keeps the count of the earlier statement.
    rows_affected_ = session_.Database(database_name_).Run(engine_text_, params_);
  } catch (const DatabaseError& e) {
    Fail(e.what());
  }
}

bool Query::eof() const { return cursor_ == nullptr || cursor_->eof(); }

void Query::Next() {
  try {
    cursor_->Next();
  } catch (const DatabaseError& e) {
    Fail(e.what());
  }
}

const std::vector<FieldDef>& Query::fields() const {
  // Static, so the reference returned for a closed query stays valid.
  static const std::vector<FieldDef> kNone;
  return cursor_ != nullptr ? cursor_->fields() : kNone;
}

// With duplicate names the first field wins; a closed query gives -1.
int Query::FieldIndex(std::string_view name) const {
  const std::vector<FieldDef>& all = fields();
  for (size_t i = 0; i < all.size(); ++i) {
    if (SameName(all[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

const std::vector<Variant>& Query::row() const { return cursor_->row(); }

const Variant& Query::value(int field) const { return cursor_->value(field); }

std::optional<std::string_view> Query::TextUtf8(int field) const { return cursor_->TextUtf8(field); }

bool Query::TextIsValue(int field) const { return cursor_->TextIsValue(field); }

bool Query::can_modify() const { return request_live_ && cursor_ != nullptr && cursor_->updatable(); }

void Query::Delete() {
  // Must come first: it also refuses a closed query, so the cursor can be used below without a
  // null test.
  if (!can_modify()) Fail("Cannot modify a read-only dataset");
  if (cursor_->eof()) Fail("Cannot perform this operation on an empty dataset");
  try {
    cursor_->DeleteCurrent(session_.Database(database_name_));
  } catch (const DatabaseError& e) {
    Fail(e.what());
  }
}

void Query::AppendRecord(const std::vector<Variant>& values) {
  if (!can_modify()) Fail("Cannot modify a read-only dataset");
  const std::vector<FieldDef>& all = fields();
  // Three values for two fields fail here with "(2)" in the message, before anything is written.
  if (values.size() > all.size()) {
    throw ListIndexError(FormatMessage("List index out of bounds (%s)", std::to_string(all.size())));
  }
  // All values are checked before the append, so a refused one leaves no row behind. Unassigned
  // values may stand at read-only fields; Null may not.
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i].is_empty() && all[i].read_only) {
      Fail(FormatMessage("Field '%s' cannot be modified", all[i].name));
    }
  }
  try {
    cursor_->Append(session_.Database(database_name_), values);
  } catch (const DatabaseError& e) {
    Fail(e.what());
  }
}

}  // namespace dravel
