#include "provider/data_packet_reader.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "provider/packet_document.h"
#include "provider/packet_metadata.h"
#include "provider/packet_values.h"

namespace dravel {

namespace {
constexpr std::string_view kWhat = "Invalid data packet";
}  // namespace

struct DataPacketReader::Rows {
  packet::ParsedPacket parsed;
  bool started = false;           // NextRow was called
  pugi::xml_node row;             // the current ROW; null before the first and after the last
  pugi::xml_attribute attribute;  // its next attribute
  std::size_t next_field = 0;     // the field the next attribute most likely names
};

DataPacketReader::DataPacketReader(std::span<const std::uint8_t> bytes) : rows_(std::make_unique<Rows>()) {
  packet::ParsePacket(bytes, kWhat, rows_->parsed);
}

DataPacketReader::~DataPacketReader() = default;

const std::vector<FieldDef>& DataPacketReader::fields() const { return rows_->parsed.fields; }

bool DataPacketReader::NextRow() {
  Rows& r = *rows_;
  pugi::xml_node row = r.started ? r.row.next_sibling() : r.parsed.rowdata.first_child();
  r.started = true;
  while (row && row.type() != pugi::node_element) row = row.next_sibling();
  r.row = row;
  r.attribute = row.first_attribute();  // none after the last row
  r.next_field = 0;
  if (!row) return false;
  if (std::strcmp(row.name(), "ROW") != 0) {
    packet::ThrowPacketError(kWhat, FormatMessage("unexpected element '%s'", packet::NameForMessage(row.name())));
  }
  return true;
}

bool DataPacketReader::NextValue(Value& out) {
  Rows& r = *rows_;
  if (!r.attribute) return false;
  const char* name = r.attribute.name();
  // The packet writer puts the attributes in field order: try that first.
  std::size_t field = r.next_field;
  const std::vector<std::string>& tags = r.parsed.tags;
  if (field >= tags.size() || tags[field] != name) {
    auto it = r.parsed.field_of_tag.find(std::string_view(name));
    if (it == r.parsed.field_of_tag.end()) {
      packet::ThrowPacketError(kWhat, FormatMessage("unknown field '%s'", packet::NameForMessage(name)));
    }
    field = it->second;
  }
  out.field = field;
  out.text = r.attribute.value();
  r.next_field = field + 1;
  r.attribute = r.attribute.next_attribute();
  return true;
}

Variant DataPacketReader::Decode(std::size_t field, std::string_view text) const {
  const FieldDef& def = rows_->parsed.fields[field];
  std::optional<Variant> value = packet::DecodeValue(def.kind, text);
  if (!value) packet::ThrowPacketError(kWhat, FormatMessage("invalid value for field '%s'", def.name));
  return std::move(*value);
}

DataPacket ReadDataPacket(std::span<const std::uint8_t> bytes) {
  DataPacketReader reader(bytes);
  DataPacket result;
  const std::size_t width = reader.fields().size();
  DataPacketReader::Value value;
  while (reader.NextRow()) {
    std::vector<Variant>& row = result.rows.emplace_back(width, Variant::Null());
    while (reader.NextValue(value)) row[value.field] = reader.Decode(value.field, value.text);
  }
  result.fields = reader.fields();
  return result;
}

}  // namespace dravel
