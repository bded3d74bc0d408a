/*
 * Translates between field definitions and the names they have in packet XML. Field kinds map to
 * fieldtype/SUBTYPE pairs and back through one table, the switch in WireTypeOf, which
 * KindOfWireType searches. Row tags are chosen by testing names as Windows-1251 bytes and then
 * converting them to UTF-8. The functions keep no state between calls.
 */
#include "provider/packet_format.h"

#include <unordered_set>

#include "platform/cp1251.h"

namespace dravel::packet {
namespace {

// Cyrillic letters of Windows-1251: А..я, Ё, ё. XML allows them in names.
bool IsCyrillicLetter(unsigned char c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; }

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || IsCyrillicLetter(c);
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Works on Windows-1251 bytes, before any conversion to UTF-8. "Total-2" passes; an empty name,
// "2nd" and "Order No" do not.
bool IsPlainXmlName(std::string_view name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  }
  // Names beginning with "xml" are reserved by XML ("xmlns" declares namespaces).
  if (name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l') {
    // Setting bit 0x20 turns 'X' (0x58) into 'x' (0x78), so "XMLid" is refused like "xmlid", while
    // "xm" is too short to match.
    return false;
  }
  return true;
}

}  // namespace

// The comparison is case-sensitive: "RowState" is reserved, "rowstate" is not. ParsePacket refuses
// a packet with a field under a reserved tag, so AssignRowTags must not hand one out.
bool IsRowAttribute(std::string_view name) {
  return name == kRowStateAttr || name == kNullsAttr || name == kErrorMsgAttr || name == kErrorIndexAttr;
}

// Each pair must stay distinct, because KindOfWireType returns the first kind whose pair matches.
WireType WireTypeOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::kString: return {"string", ""};
    case FieldKind::kFixedChar: return {"string", "FixedChar"};
    case FieldKind::kSmallInt: return {"i2", ""};
    case FieldKind::kInteger: return {"i4", ""};
    case FieldKind::kWord: return {"ui2", ""};
    case FieldKind::kAutoInc: return {"i4", "Autoinc"};
    case FieldKind::kLargeInt: return {"i8", ""};
    case FieldKind::kFloat: return {"r8", ""};
    case FieldKind::kCurrency: return {"r8", "Money"};
    case FieldKind::kBoolean: return {"boolean", ""};
    case FieldKind::kDate: return {"date", ""};
    case FieldKind::kTime: return {"time", ""};
    case FieldKind::kDateTime: return {"datetime", ""};
    case FieldKind::kMemo: return {"bin.hex", "Text"};
    case FieldKind::kFmtMemo: return {"bin.hex", "Formatted"};
    case FieldKind::kGraphic: return {"bin.hex", "Graphics"};
    case FieldKind::kBlob: return {"bin.hex", "Binary"};
  }
  // Reached only by a value outside the enumerators above.
  return {"string", ""};
}

std::optional<FieldKind> KindOfWireType(std::string_view fieldtype, std::string_view subtype) {
  // A kind left out of this list could be written but not read back.
  static constexpr FieldKind kAll[] = {
      FieldKind::kString, FieldKind::kFixedChar, FieldKind::kSmallInt, FieldKind::kInteger, FieldKind::kWord,
      FieldKind::kAutoInc, FieldKind::kLargeInt, FieldKind::kFloat, FieldKind::kCurrency, FieldKind::kBoolean,
      FieldKind::kDate, FieldKind::kTime, FieldKind::kDateTime, FieldKind::kMemo, FieldKind::kFmtMemo,
      FieldKind::kGraphic, FieldKind::kBlob};
  for (FieldKind kind : kAll) {
    WireType wire = WireTypeOf(kind);
    if (wire.fieldtype == fieldtype && wire.subtype == subtype) return kind;
  }
  // No kind is written as bin.hex without a subtype, so the loop cannot match it; it is read as a
  // plain blob. Other mismatches, such as "i4" with "Money", give nullopt.
  if (fieldtype == "bin.hex" && subtype.empty()) return FieldKind::kBlob;
  return std::nullopt;
}

// The result runs parallel to `fields`. Names "ID", "", "ID", "F1" give "ID", "F1_", "F2", "F1":
// the first pass keeps the first "ID" and "F1", the second finds "F1" taken for position 1 and
// appends "_".
std::vector<std::string> AssignRowTags(const std::vector<FieldDef>& fields) {
  std::vector<std::string> tags(fields.size());
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> unnamed;
  // Plain names first, so that a generated tag never takes a field's own name.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& name = fields[i].name;
    // `taken` holds UTF-8 tags, so the name is converted before the lookup. Of two equal names the
    // earlier field keeps its own.
    if (IsPlainXmlName(name) && !IsRowAttribute(name) && !taken.contains(Cp1251ToUtf8(name))) {
      tags[i] = Cp1251ToUtf8(name);
      taken.insert(tags[i]);
    } else {
      unnamed.push_back(i);
    }
  }
  for (std::size_t i : unnamed) {
    std::string tag(1, 'F');
    tag += std::to_string(i);
    while (taken.contains(tag)) tag += '_';
    taken.insert(tag);
    tags[i] = std::move(tag);
  }
  return tags;
}

}  // namespace dravel::packet
