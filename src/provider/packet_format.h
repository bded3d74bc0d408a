// Names and numbers shared by the XML data packets and delta packets. These
// are wire values: do not rename or renumber them. docs/PACKETS.md describes
// the formats for client writers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"

namespace dravel::packet {

inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
inline constexpr std::string_view kVersion = "2.0";

// Row states of delta rows (the ROW attribute RowState).
enum class RowState : int {
  kOriginal = 1,  // before-image of a modified row; a kModified row follows it
  kDeleted = 2,
  kInserted = 4,
  kModified = 8,  // only the changed fields; absent means unchanged
};

// Option bits of GetRecords. Packets are always XML in UTF-8 with metadata,
// so only kReset changes what a fetch does.
inline constexpr int kGetMetaData = 1;
inline constexpr int kGetReset = 2;
inline constexpr int kGetXml = 4;
inline constexpr int kGetXmlUtf8 = 8;

// Attributes of ROW elements that are not fields.
inline constexpr std::string_view kRowStateAttr = "RowState";
inline constexpr std::string_view kNullsAttr = "NULLS";          // modified row: fields set to null
inline constexpr std::string_view kErrorMsgAttr = "ERRORMSG";    // error packet: the failure's text
inline constexpr std::string_view kErrorIndexAttr = "ERRORINDEX";  // error packet: the change's position

// Limits that a packet from outside must respect; larger ones are refused
// before anything is applied.
inline constexpr std::size_t kMaxFields = 4096;
inline constexpr std::size_t kMaxRows = 1'000'000;
inline constexpr int kMaxWidth = 1'000'000;

// The fieldtype and SUBTYPE under which a kind travels (SUBTYPE may be empty).
struct WireType {
  std::string_view fieldtype;
  std::string_view subtype;
};
WireType WireTypeOf(FieldKind kind);
// The kind of a fieldtype/SUBTYPE pair; nullopt for pairs no packet carries.
std::optional<FieldKind> KindOfWireType(std::string_view fieldtype, std::string_view subtype);

// True for the ROW attributes above.
bool IsRowAttribute(std::string_view name);

// The attribute names under which each field's values appear in ROW
// elements, in UTF-8. A field whose name is a plain XML name (ASCII letters,
// digits, "_", "-", "." and Cyrillic letters, not starting with a digit, "-"
// or ".", not "xml..."), is not a row attribute above and is not taken yet
// uses its own name; any other gets "F<n>" (n its position from 0), with
// "_" appended until unique. The FIELD element then carries it as tagname.
std::vector<std::string> AssignRowTags(const std::vector<FieldDef>& fields);

}  // namespace dravel::packet
