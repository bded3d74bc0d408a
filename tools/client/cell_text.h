// How field values are written out by the client: in CSV (the packet's value
// forms, so that a CSV file reads back into the same values) and in the
// aligned table (the same, made fit for one terminal line).
#pragma once

#include <string>

#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel::client {

// The value in its data-packet form, UTF-8: texts as they are, numbers as
// the shortest decimal that reads back the same, dates YYYY-MM-DD, booleans
// TRUE/FALSE, pictures and blobs in base64. "" for null.
std::string ValueForm(const FieldDef& field, const Variant& value);

// As ValueForm, for a table cell: line breaks shown as "↵", other control
// characters as "�", pictures and blobs as "<N bytes>".
std::string TableText(const FieldDef& field, const Variant& value);

// Numbers are right-aligned in the table.
bool IsNumericKind(FieldKind kind);

}  // namespace dravel::client
