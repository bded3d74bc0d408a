/*
 * Writes field values as text for CSV and for the table. TableText builds on ValueForm and passes
 * its result through OneLine, so a cell differs from the CSV form only in its control characters
 * and in byte values of picture and blob fields.
 */
#include "client/cell_text.h"

#include "client/value_text.h"
#include "provider/packet_buffer.h"
#include "provider/packet_values.h"

namespace dravel::client {

namespace {

// Line breaks (CR LF, CR, LF) as one "↵"; other controls as "�".
std::string OneLine(const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      // Skips the LF of a CR LF pair, so "a\r\nb" gives one mark, not two. The bound check covers
      // a CR that ends the text.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      line += "\u21B5";
    } else if (c == '\t') {
      line += ' ';
    } else if (c < 0x20 || c == 0x7F) {
      line += "\uFFFD";
    } else {
      line += static_cast<char>(c);
    }
  }
  return line;
}

}  // namespace

std::string ValueForm(const FieldDef& field, const Variant& value) {
  if (value.is_null() || value.is_empty()) return "";
  if (IsTextKind(field.kind)) return ValueText(value);
  packet::PacketBuffer buffer(64);
  // A value the packet writer cannot put in this field's form still gets shown, through ValueText.
  if (!packet::AppendValue(buffer, field.kind, value)) return ValueText(value);
  return std::string(buffer.view());
}

std::string TableText(const FieldDef& field, const Variant& value) {
  if ((field.kind == FieldKind::kGraphic || field.kind == FieldKind::kBlob) &&
      value.kind() == Variant::Kind::kBytes) {
    return ValueText(value);  // "<N bytes>"
  }
  return OneLine(ValueForm(field, value));
}

bool IsNumericKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::kSmallInt:
    case FieldKind::kInteger:
    case FieldKind::kWord:
    case FieldKind::kAutoInc:
    case FieldKind::kLargeInt:
    case FieldKind::kFloat:
    case FieldKind::kCurrency: return true;
    default: return false;
  }
}

}  // namespace dravel::client
