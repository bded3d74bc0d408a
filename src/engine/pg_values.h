// Field kinds and values of PostgreSQL results, and parameter texts for
// PostgreSQL statements. Values travel in libpq's text format except binary
// parameters (bytea). Engine-internal: the PostgreSQL store uses them.
//
//   varchar(n)                     String n (255 without a width)
//   char(n) (bpchar)               FixedChar n (1 without a width)
//   text                           Memo (a table's column), String (an expression)
//   smallint / integer / bigint    SmallInt / Integer / LargeInt
//   numeric, real, double          Float
//   money                          Currency
//   date / time / timestamp[tz]    Date / Time / DateTime
//   boolean                        Boolean
//   bytea                          Blob
//   anything else                  String (its text form)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/column_types.h"
#include "engine/field_binding.h"
#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel {

using PgOid = unsigned int;

// The kind and size of a result column of type `oid` with modifier `typmod`.
// `from_table`: the column is a table's (text is then Memo).
ColumnType KindOfPgType(PgOid oid, int typmod, bool from_table);

// Whether a column of the type comes as bytea's hex text rather than as the
// value's own text.
bool IsPgBinaryType(PgOid oid);

// The value of a field of `kind` from the text form `text` of a column of
// type `oid`. Nullopt text is NULL.
Variant ReadPgValue(std::optional<std::string_view> text, PgOid oid, FieldKind kind);
// The same for a declared field bound to the column (field_binding.h).
// Throws DatabaseError "Value %s of field '%s' is out of range".
Variant ReadPgBoundValue(std::optional<std::string_view> text, PgOid oid, const FieldDef& field, ValueRead read);

// A parameter's text form (UTF-8) for a column of `kind` (or the value's own
// kind without one); nullopt for NULL. `binary` is set for bytes (bytea).
std::optional<std::string> PgParamText(const Variant& value, std::optional<FieldKind> kind, bool& binary);

}  // namespace dravel
