// Field kinds from the declared types of table columns.
//
// The first word of a declared type names the kind, letter case ignored; a
// width in brackets follows the type's words where the kind has one; further
// words are ignored (so "MEMO TEXT(15)" is a Memo of size 15 whose column
// SQLite gives text affinity).
//
//   FLOAT, REAL, DOUBLE, NUMERIC, DECIMAL, NUMBER   Float
//   CURRENCY, MONEY                                  Currency
//   INTEGER, INT, LONGINT                            Integer
//   SMALLINT, SHORT                                  SmallInt
//   WORD                                             Word
//   AUTOINC                                          AutoInc
//   BIGINT, LARGEINT                                 LargeInt
//   VARCHAR(n), CHARACTER VARYING(n), NVARCHAR(n)    String, width n (255 without one)
//   CHAR(n), CHARACTER(n), NCHAR(n)                  FixedChar, width n (1 without one)
//   DATE / TIME / TIMESTAMP, DATETIME                Date / Time / DateTime
//   BOOLEAN, BOOL, LOGICAL                           Boolean
//   MEMO, TEXT, CLOB                                 Memo
//   FMTMEMO                                          FmtMemo
//   GRAPHIC                                          Graphic
//   BLOB, BINARY, VARBINARY, BYTES                   Blob
//
// A width in brackets after MEMO, FMTMEMO, GRAPHIC or BLOB is the field's
// size. Any other type follows SQLite's affinity rules: a name containing
// "INT" is Integer, "CHAR"/"TEXT"/"CLOB" String (255), "BLOB" Blob, anything
// else Float.
#pragma once

#include <string_view>

#include "engine/field_def.h"

namespace dravel {

struct ColumnType {
  FieldKind kind = FieldKind::kString;
  int size = 0;
};

// REQUIRES: `declared` is not empty (a column without a declared type is an
// expression's; its kind comes from its values).
ColumnType KindOfDeclaredType(std::string_view declared);

}  // namespace dravel
