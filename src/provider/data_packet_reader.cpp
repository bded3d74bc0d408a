#include "provider/data_packet_reader.h"

#include <cstring>
#include <string>

#include "platform/errors.h"
#include "provider/packet_metadata.h"
#include "provider/packet_values.h"

namespace dravel {

namespace {
constexpr std::string_view kWhat = "Invalid data packet";
}  // namespace

DataPacket ReadDataPacket(std::span<const std::uint8_t> bytes) {
  packet::ParsedPacket parsed;
  packet::ParsePacket(bytes, kWhat, parsed);
  DataPacket result;
  for (pugi::xml_node row : parsed.rowdata.children()) {
    if (row.type() != pugi::node_element) continue;
    if (std::strcmp(row.name(), "ROW") != 0) {
      packet::ThrowPacketError(kWhat, FormatMessage("unexpected element '%s'", packet::NameForMessage(row.name())));
    }
    std::vector<Variant>& values = result.rows.emplace_back(parsed.fields.size(), Variant::Null());
    for (pugi::xml_attribute attr : row.attributes()) {
      auto it = parsed.field_of_tag.find(std::string_view(attr.name()));
      if (it == parsed.field_of_tag.end()) {
        packet::ThrowPacketError(kWhat, FormatMessage("unknown field '%s'", packet::NameForMessage(attr.name())));
      }
      const FieldDef& field = parsed.fields[it->second];
      auto value = packet::DecodeValue(field.kind, attr.value());
      if (!value) {
        packet::ThrowPacketError(kWhat, FormatMessage("invalid value for field '%s'", field.name));
      }
      values[it->second] = std::move(*value);
    }
  }
  result.fields = std::move(parsed.fields);
  return result;
}

}  // namespace dravel
