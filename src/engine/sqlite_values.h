// Field values read from and bound to SQLite statements, in the stored forms
// of value_codec.h. Engine-internal: the SQLite storage uses them.
#pragma once

#include <optional>

#include "engine/field_def.h"
#include "platform/variant.h"

struct sqlite3_stmt;

namespace dravel {

// ---- reading ----

// The value of column `col` of the current row, as a field of `kind` delivers
// it. A stored value of another type is converted the way SQLite converts it;
// a date text that does not read as one gives null.
Variant ReadColumn(sqlite3_stmt* stmt, int col, FieldKind kind);

// ---- binding ----

// Binds `value` to parameter `index` (1-based) in the form a column of `kind`
// stores; without a kind the value's own kind decides (a date with no time
// of day as 'YYYY-MM-DD', else 'YYYY-MM-DD HH:MM:SS[.mmm]'). Empty and null
// bind NULL. Throws VariantError "Invalid variant type conversion" for an
// array. Returns SQLite's result code.
int BindValue(sqlite3_stmt* stmt, int index, const Variant& value, std::optional<FieldKind> kind);

}  // namespace dravel
