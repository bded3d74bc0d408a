// What a dataset says about one of its fields. Shared by the engine (which
// makes them from the result's columns) and the providers (which describe
// them in data packets and read them back from delta packets).
#pragma once

#include <string>
#include <string_view>

namespace dravel {

// The kinds of the engine's type list. Values of a field travel as Variants:
// texts (kString, kFixedChar, kMemo, kFmtMemo) as single-byte text; the
// integer kinds as integers; kFloat as double; kCurrency as currency; kDate,
// kTime, kDateTime as dates (days since 1899-12-30); kBoolean as boolean;
// kGraphic, kBlob as byte arrays; null as null.
enum class FieldKind {
  kString,
  kFixedChar,
  kSmallInt,
  kInteger,
  kWord,
  kAutoInc,
  kLargeInt,
  kFloat,
  kCurrency,
  kBoolean,
  kDate,
  kTime,
  kDateTime,
  kMemo,
  kFmtMemo,
  kGraphic,
  kBlob,
};

// The kind's name as the engine's type list writes it ("Float", "SmallInt", ...).
const char* FieldKindName(FieldKind kind);

// The groups of kinds that travel and are stored alike.
bool IsTextKind(FieldKind kind);     // String, FixedChar, Memo, FmtMemo
bool IsIntegerKind(FieldKind kind);  // SmallInt, Integer, Word, AutoInc, LargeInt
bool IsDateKind(FieldKind kind);     // Date, Time, DateTime
// Memo, FmtMemo, Graphic, Blob: the kinds stored apart from the row. They
// never locate a row in an update or delete.
bool IsBlobKind(FieldKind kind);

struct FieldDef {
  std::string name;       // column name, Windows-1251
  FieldKind kind = FieldKind::kString;
  int size = 0;           // width in characters for texts; 0 where the kind has none
  bool read_only = false;
  std::string origin;     // "TABLE.COLUMN" forms; empty when the field has none
};

}  // namespace dravel
