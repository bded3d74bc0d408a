// A data or delta packet parsed as an XML document as far as its fields.
// Provider-internal: it holds pugixml's nodes, which stay inside the provider.
// Other layers read packets through DataPacketReader and ReadDeltaPacket.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "engine/field_def.h"

namespace dravel::packet {

// A packet parsed as far as its fields. Throws DatabaseError "<what>: ..."
// (what = "Invalid data packet", "Invalid delta packet") for a document that
// is no well-formed packet: bad XML, a DOCTYPE, no DATAPACKET, METADATA, FIELDS or
// ROWDATA, a field without a name or with an unknown type, a width out of
// range, two fields under one tag, more than kMaxFields fields.
struct ParsedPacket {
  pugi::xml_document document;
  pugi::xml_node rowdata;
  std::vector<FieldDef> fields;
  std::vector<std::string> tags;  // UTF-8, as in the rows
  // Field index by tag; finds string_view keys without a copy.
  struct TagHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, std::size_t, TagHash, std::equal_to<>> field_of_tag;
};
// The document keeps its own copy of `bytes`.
void ParsePacket(std::span<const std::uint8_t> bytes, std::string_view what, ParsedPacket& out);

}  // namespace dravel::packet
