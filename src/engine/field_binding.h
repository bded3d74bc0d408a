// Declared fields: a fixed list of fields that a query delivers instead of
// the columns its result happens to have. At each open every declared field
// is bound to the result column of its name; the result's other columns are
// not delivered. Engine-internal; Query::SetDeclaredFields is the interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"

struct sqlite3_stmt;

namespace dravel {

// The origin of a table's column, "TABLE.COLUMN" (Windows-1251, from UTF-8
// names); a part with a dot or a quote goes in quotes.
std::string OriginOf(std::string_view table_utf8, std::string_view column_utf8);

// Field names must be unique: a repeated name gets "_1", "_2", ... as a join
// of two tables with a common column does.
void MakeNamesUnique(std::vector<FieldDef>& fields);

// Whether a field of kind `field` may stand for a column of kind `column`.
// The kinds bind by groups: Float and Currency; the integers (SmallInt,
// Integer, Word, AutoInc, LargeInt); String and FixedChar; Date, Time and
// DateTime; the blobs (Memo, FmtMemo, Graphic, Blob); Boolean alone.
bool SameKindGroup(FieldKind field, FieldKind column);

// How a bound field turns its column's stored value into its own kind.
enum class ValueRead : std::uint8_t {
  kAsField,         // read as the field's kind (the engine's usual conversions)
  kIntegerInRange,  // an integer field: a value outside its range fails
  kBytesAsText,     // a memo over a binary column: the bytes are the text
  kTextAsBytes,     // a binary field over a memo column: the text's bytes
};

struct FieldSource {
  int column = 0;  // index among the result's columns
  ValueRead read = ValueRead::kAsField;
};

struct FieldBinding {
  std::vector<FieldDef> fields;      // what the query delivers, in declared order
  std::vector<FieldSource> sources;  // where each of them comes from
};

// Binds each declared field, in order, to the column of `columns` whose name
// equals the field's with letter case ignored. A bound field keeps its
// declared name, kind, size and origin, but takes the column's read-only mark,
// and a blob field (Memo, FmtMemo, Graphic, Blob) the column's size. Sizes
// are not compared. Throws DatabaseError, without the query's name:
//   "Field '%s' not found" for the first declared field without a column;
//   "Type mismatch for field '%s', expecting: %s actual: %s" (the field's
//   name, its kind's name and the column's) for kinds of different groups.
FieldBinding BindDeclaredFields(const std::vector<FieldDef>& declared, const std::vector<FieldDef>& columns);

// `value` as an integer field of `field`'s kind (SmallInt, Word or Integer
// range). Throws DatabaseError "Value %s of field '%s' is out of range".
Variant IntegerInFieldRange(std::int64_t value, const FieldDef& field);

// The bound field's value from result column `col` (the statement's index)
// of the current row. Throws DatabaseError "Value %s of field '%s' is out of
// range" for an integer that the field's kind cannot hold: a cut value
// would be a wrong one.
Variant ReadBoundValue(sqlite3_stmt* stmt, int col, const FieldDef& field, ValueRead read);

}  // namespace dravel
