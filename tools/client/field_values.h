// FIELD=VALUE on the client's command line and in its CSV files, turned into
// values of a provider's fields, and the rows they pick.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel::client {

// One FIELD=VALUE before the provider's fields are known. All UTF-8.
struct Assignment {
  std::string field;
  std::optional<std::string> value;  // nullopt: null
};

// "FIELD=VALUE" (split at the first "="). Throws UsageError for a text
// without "=" or with an empty field name.
Assignment ParseAssignment(std::string_view text);

// The position of the field named `name` (UTF-8): the exact name, else the
// only one equal to it but for the letter case of ASCII letters. nullopt
// when there is none.
std::optional<std::size_t> FindField(const std::vector<FieldDef>& fields, std::string_view name);

// The value of `text` in `field`, in the data-packet forms (docs/PACKETS.md)
// plus DD.MM.YYYY for dates. An empty text is the empty text in a text
// field and null in any other. Throws UsageError naming the field and the
// kind for a text that is no value of it.
Variant ParseFieldValue(const FieldDef& field, std::string_view text);

// An assignment bound to a field of the provider.
struct FieldValue {
  std::size_t field;
  Variant value;
};

// Binds each assignment to its field. Throws UsageError for a field the
// provider does not have, or a value that does not fit it.
std::vector<FieldValue> BindAssignments(const std::vector<FieldDef>& fields, const std::vector<Assignment>& given);

// True when the row holds every one of the values.
bool RowMatches(const std::vector<Variant>& row, const std::vector<FieldValue>& where);

}  // namespace dravel::client
