/*
 * Matches a caller's fixed list of fields to the columns a result has, then reads row values
 * through that match. BindDeclaredFields looks up each name, checks that both kinds fall in one
 * group, and stores a column index with a ValueRead mode; ReadBoundValue applies that mode to the
 * current row. The mode is chosen once per binding from the kinds alone, but the storage class is
 * examined for each value, since SQLite can hold different classes in one column.
 */
#include "engine/field_binding.h"

#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "engine/names.h"
#include "engine/quote_identifier.h"
#include "engine/text_codec.h"
#include "engine/sqlite_values.h"
#include "engine/value_codec.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

enum class KindGroup { kFloat, kInteger, kText, kDate, kBlob, kBoolean };

KindGroup GroupOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::kFloat:
    case FieldKind::kCurrency: return KindGroup::kFloat;
    case FieldKind::kSmallInt:
    case FieldKind::kInteger:
    case FieldKind::kWord:
    case FieldKind::kAutoInc:
    case FieldKind::kLargeInt: return KindGroup::kInteger;
    case FieldKind::kString:
    case FieldKind::kFixedChar: return KindGroup::kText;
    case FieldKind::kDate:
    case FieldKind::kTime:
    case FieldKind::kDateTime: return KindGroup::kDate;
    case FieldKind::kMemo:
    case FieldKind::kFmtMemo:
    case FieldKind::kGraphic:
    case FieldKind::kBlob: return KindGroup::kBlob;
    case FieldKind::kBoolean: return KindGroup::kBoolean;
  }
  // Reached only by a value outside the enum; every enumerator has its case above.
  return KindGroup::kBoolean;
}

bool IsMemoKind(FieldKind kind) { return kind == FieldKind::kMemo || kind == FieldKind::kFmtMemo; }

// Expects two kinds of the same group, which BindDeclaredFields has checked by then. A Memo over a
// Blob column gives kBytesAsText, a Blob over an FmtMemo column kTextAsBytes, and a Memo over an
// FmtMemo column kAsField. LargeInt is left out of the range check because it holds any 64-bit
// value.
ValueRead ReadFor(FieldKind field, FieldKind column) {
  switch (field) {
    case FieldKind::kSmallInt:
    case FieldKind::kInteger:
    case FieldKind::kWord:
    case FieldKind::kAutoInc: return ValueRead::kIntegerInRange;
    default: break;
  }
  if (IsMemoKind(field) && !IsMemoKind(column)) return ValueRead::kBytesAsText;
  if (GroupOf(field) == KindGroup::kBlob && !IsMemoKind(field) && IsMemoKind(column)) return ValueRead::kTextAsBytes;
  return ValueRead::kAsField;
}

}  // namespace

Variant IntegerInFieldRange(std::int64_t value, const FieldDef& field) {
  // These limits serve every kind but SmallInt and Word. 40000 passes for a Word but fails for a
  // SmallInt, whose highest value is 32767.
  std::int64_t low = INT32_MIN, high = INT32_MAX;
  if (field.kind == FieldKind::kSmallInt) {
    low = INT16_MIN;
    high = INT16_MAX;
  } else if (field.kind == FieldKind::kWord) {
    low = 0;
    high = UINT16_MAX;
  }
  if (value < low || value > high) {
    throw DatabaseError(FormatMessage("Value %s of field '%s' is out of range", {std::to_string(value), field.name}));
  }
  if (field.kind == FieldKind::kSmallInt) return Variant::SmallInt(static_cast<std::int16_t>(value));
  // A Word travels as a 32-bit integer, since values above 32767 do not fit the 16-bit signed
  // form.
  return Variant::Integer(static_cast<std::int32_t>(value));
}

std::string OriginOf(std::string_view table_utf8, std::string_view column_utf8) {
  auto part = [](std::string_view utf8) {
    std::string cp1251 = Utf8ToCp1251(utf8);
    // Quoting a part that contains a dot keeps the joining dot distinguishable from one inside a
    // name.
    return cp1251.find_first_of(".\"") == std::string::npos ? cp1251 : QuoteIdentifier(cp1251);
  };
  return part(table_utf8) + "." + part(column_utf8);
}

// Names before index i are already unique, and each new name is checked against those only. ID,
// ID, ID becomes ID, ID_1, ID_2; ID, ID, ID_1 becomes ID, ID_1, ID_1_1.
void MakeNamesUnique(std::vector<FieldDef>& fields) {
  for (size_t i = 1; i < fields.size(); ++i) {
    auto taken = [&](const std::string& name) {
      for (size_t k = 0; k < i; ++k) {
        if (SameName(fields[k].name, name)) return true;
      }
      return false;
    };
    if (!taken(fields[i].name)) continue;
    for (int n = 1;; ++n) {
      std::string candidate = fields[i].name + "_" + std::to_string(n);
      if (!taken(candidate)) {
        fields[i].name = candidate;
        break;
      }
    }
  }
}

bool SameKindGroup(FieldKind field, FieldKind column) { return GroupOf(field) == GroupOf(column); }

FieldBinding BindDeclaredFields(const std::vector<FieldDef>& declared, const std::vector<FieldDef>& columns) {
  // Result names are unique without regard to case (the cursor makes them so).
  std::unordered_map<std::string, int> column_of_name;
  column_of_name.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) column_of_name.emplace(UpperName(columns[i].name), static_cast<int>(i));

  FieldBinding binding;
  binding.fields.reserve(declared.size());
  binding.sources.reserve(declared.size());
  for (const FieldDef& want : declared) {
    // The lookup uses nothing up, so two declared fields may share one column if their names
    // differ only in case or not at all.
    auto found = column_of_name.find(UpperName(want.name));
    if (found == column_of_name.end()) throw DatabaseError(FormatMessage("Field '%s' not found", want.name));
    const FieldDef& column = columns[found->second];
    if (!SameKindGroup(want.kind, column.kind)) {
      throw DatabaseError(FormatMessage("Type mismatch for field '%s', expecting: %s actual: %s",
                                        {want.name, FieldKindName(want.kind), FieldKindName(column.kind)}));
    }
    FieldDef& bound = binding.fields.emplace_back(want);
    bound.read_only = column.read_only;
    if (GroupOf(want.kind) == KindGroup::kBlob) bound.size = column.size;
    binding.sources.push_back({found->second, ReadFor(want.kind, column.kind)});
  }
  return binding;
}

Variant ReadBoundValue(sqlite3_stmt* stmt, int col, const FieldDef& field, ValueRead read) {
  // Asked before any value is fetched, because SQLite leaves the reported type undefined once a
  // fetch has converted the value.
  int storage = sqlite3_column_type(stmt, col);
  if (storage == SQLITE_NULL) return Variant::Null();
  switch (read) {
    case ValueRead::kAsField: break;
    // SQLite converts other storage classes before the range test, so a stored real 3.7 arrives as
    // 3.
    case ValueRead::kIntegerInRange: return IntegerInFieldRange(sqlite3_column_int64(stmt, col), field);
    case ValueRead::kBytesAsText:
      if (storage == SQLITE_BLOB) {
        const void* data = sqlite3_column_blob(stmt, col);
        int size = sqlite3_column_bytes(stmt, col);
        // SQLite returns a null pointer for an empty blob, so the pointer is used only when the
        // size is positive.
        return Variant::String(size > 0 ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                                        : std::string());
      }
      break;
    case ValueRead::kTextAsBytes:
      if (storage == SQLITE_TEXT) {
        // The text is fetched before its length: the fetch may convert the value to UTF-8, and the
        // byte count must describe that form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        std::string cp1251;
        Utf8ToCp1251Into(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))), cp1251);
        return Variant::Bytes(ByteArray(cp1251.begin(), cp1251.end()));
      }
      break;
  }
  return ReadColumn(stmt, col, field.kind);
}

}  // namespace dravel
