/*
 * Turns FIELD=VALUE texts into typed values and tests rows against them. ParseAssignment only
 * splits the text, since the fields are not known yet; BindAssignments later finds each field by
 * name and converts its text to that field's kind. RowMatches then compares by position alone, so
 * the rows must have the same field order as the list used for binding. Names are compared in
 * CP1251, and messages go out in UTF-8.
 */
#include "client/field_values.h"

#include "client/client_errors.h"
#include "platform/cp1251.h"
#include "provider/packet_values.h"

namespace dravel::client {

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// "31.01.2024" (and "31.01.2024 12:00[:00]") as "2024-01-31[T12:00[:00]]",
// the way Russian users write dates; anything else unchanged.
std::string IsoDate(std::string_view text) {
  // The length is tested first, so the indexed reads stay inside the text. Only the shape is
  // checked: "99.99.2024" becomes "2024-99-99" and is left to DecodeValue.
  if (text.size() < 10 || text[2] != '.' || text[5] != '.') return std::string(text);
  const std::string_view day = text.substr(0, 2), month = text.substr(3, 2), year = text.substr(6, 4);
  if (!AllDigits(day) || !AllDigits(month) || !AllDigits(year)) return std::string(text);
  std::string iso = std::string(year) + "-" + std::string(month) + "-" + std::string(day);
  if (text.size() == 10) return iso;
  if (text[10] != ' ') return std::string(text);
  return iso + "T" + std::string(text.substr(11));
}

}  // namespace

Assignment ParseAssignment(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    throw UsageError("expected FIELD=VALUE, not \"" + std::string(text) + "\"");
  }
  // "A=B=C" gives the field "A" and the value "B=C". "A=" gives an empty text, not nullopt.
  return Assignment{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::optional<std::size_t> FindField(const std::vector<FieldDef>& fields, std::string_view name) {
  const std::string wanted = Utf8ToCp1251(name);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == wanted) return i;
  }
  // Reached only without an exact match: given fields "Name" and "NAME", "NAME" is found above,
  // while "name" fits both and yields none.
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!EqualsNoAsciiCase(fields[i].name, wanted)) continue;
    if (found) return std::nullopt;  // ambiguous: only the exact name will do
    found = i;
  }
  return found;
}

Variant ParseFieldValue(const FieldDef& field, std::string_view text) {
  if (text.empty() && !IsTextKind(field.kind)) return Variant::Null();
  const std::string form = IsDateKind(field.kind) ? IsoDate(text) : std::string(text);
  if (std::optional<Variant> value = packet::DecodeValue(field.kind, form)) return *std::move(value);
  throw UsageError("\"" + std::string(text) + "\" is not a value of " + Cp1251ToUtf8(field.name) + " (" +
                   FieldKindName(field.kind) + ")");
}

std::vector<FieldValue> BindAssignments(const std::vector<FieldDef>& fields, const std::vector<Assignment>& given) {
  std::vector<FieldValue> bound;
  for (const Assignment& assignment : given) {
    const std::optional<std::size_t> index = FindField(fields, assignment.field);
    if (!index) throw UsageError("there is no field " + assignment.field);
    const FieldDef& field = fields[*index];
    // A missing value is null even in a text field, where ParseFieldValue would keep an empty text
    // as a value.
    bound.push_back({*index, assignment.value ? ParseFieldValue(field, *assignment.value) : Variant::Null()});
  }
  return bound;
}

bool RowMatches(const std::vector<Variant>& row, const std::vector<FieldValue>& where) {
  for (const FieldValue& condition : where) {
    // The position is tested before the row is indexed, so a row too short for a condition does
    // not match. Without conditions every row matches.
    if (condition.field >= row.size() || !(row[condition.field] == condition.value)) return false;
  }
  return true;
}

}  // namespace dravel::client
