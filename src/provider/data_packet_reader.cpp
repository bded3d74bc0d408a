#include "provider/data_packet_reader.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "provider/packet_document.h"
#include "provider/packet_metadata.h"
#include "provider/packet_row_scanner.h"
#include "provider/packet_values.h"

namespace dravel {

namespace {

constexpr std::string_view kWhat = "Invalid data packet";
constexpr std::string_view kRowData = "<ROWDATA>";

// The packet up to its `<ROWDATA>` read as a document of its own, closed
// there: the fields as the whole document would give them. False where that
// is not sure: no `<ROWDATA>`, or one that is not the element the whole
// document's reader would take (inside a comment, after another ROWDATA), or
// a head that does not read (the whole document then fails with its own text).
bool ParseHead(std::string_view text, packet::ParsedPacket& head, std::size_t& rows_start) {
  const std::size_t at = text.find(kRowData);
  if (at == std::string_view::npos) return false;
  rows_start = at + kRowData.size();
  std::string closed(text.substr(0, rows_start));
  closed += "</ROWDATA></DATAPACKET>";
  try {
    packet::ParsePacket({reinterpret_cast<const std::uint8_t*>(closed.data()), closed.size()}, kWhat, head);
  } catch (const DatabaseError&) {
    return false;
  }
  return head.rowdata == head.document.document_element().last_child() && !head.rowdata.first_child();
}

}  // namespace

struct DataPacketReader::Rows {
  std::unique_ptr<char[]> copy;  // the reader's copy of the packet, unless borrowed
  const char* text = nullptr;
  std::size_t size = 0;
  std::unique_ptr<packet::ParsedPacket> head;  // the fields (the whole document when read as one from the start)
  std::optional<packet::PacketRowScanner> scanner;  // none: rows come from `document`
  std::vector<packet::RowValue> values;             // the current row's, from the scanner
  std::size_t next_value = 0;
  std::size_t rows_read = 0;

  std::unique_ptr<packet::ParsedPacket> document;  // once the scanner gave way
  bool started = false;           // a row was read from the document
  pugi::xml_node row;             // the current ROW; null before the first and after the last
  pugi::xml_attribute attribute;  // its next attribute
  std::size_t next_field = 0;     // the field the next attribute most likely names

  std::span<const std::uint8_t> bytes() const { return {reinterpret_cast<const std::uint8_t*>(text), size}; }
  const packet::ParsedPacket& rows_document() const { return document ? *document : *head; }
};

DataPacketReader::DataPacketReader(std::span<const std::uint8_t> bytes, Parsing parsing, Bytes ownership)
    : rows_(std::make_unique<Rows>()) {
  Rows& r = *rows_;
  r.text = reinterpret_cast<const char*>(bytes.data());
  if (ownership == Bytes::kCopied) {
    r.copy = std::make_unique_for_overwrite<char[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(r.copy.get(), bytes.data(), bytes.size());
    r.text = r.copy.get();
  }
  r.size = bytes.size();
  const std::string_view text(r.text, r.size);
  std::size_t rows_start = 0;
  r.head = std::make_unique<packet::ParsedPacket>();
  if (parsing == Parsing::kStreamed && ParseHead(text, *r.head, rows_start)) {
    r.scanner.emplace(text.substr(rows_start), *r.head);
    return;
  }
  r.head = std::make_unique<packet::ParsedPacket>();
  packet::ParsePacket(r.bytes(), kWhat, *r.head);
}

DataPacketReader::~DataPacketReader() = default;

const std::vector<FieldDef>& DataPacketReader::fields() const { return rows_->head->fields; }

bool DataPacketReader::NextRow() {
  Rows& r = *rows_;
  if (r.scanner) {
    switch (r.scanner->Next(r.values)) {
      case packet::PacketRowScanner::Step::kRow:
        r.next_value = 0;
        ++r.rows_read;
        return true;
      case packet::PacketRowScanner::Step::kEnd: return false;
      case packet::PacketRowScanner::Step::kOther: ReadAsDocument(); break;
    }
  }
  return NextDocumentRow();
}

// From the row the scanner stopped at on, the rows come from the document
// (which fails to read with its own text where the packet is no XML).
void DataPacketReader::ReadAsDocument() {
  Rows& r = *rows_;
  r.scanner.reset();
  r.values.clear();
  r.document = std::make_unique<packet::ParsedPacket>();
  packet::ParsePacket(r.bytes(), kWhat, *r.document);
  for (std::size_t i = 0; i < r.rows_read; ++i) NextDocumentRow();
}

bool DataPacketReader::NextDocumentRow() {
  Rows& r = *rows_;
  pugi::xml_node row = r.started ? r.row.next_sibling() : r.rows_document().rowdata.first_child();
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
  if (r.scanner) {
    if (r.next_value == r.values.size()) return false;
    const packet::RowValue& value = r.values[r.next_value++];
    out.field = value.field;
    out.text = value.text;
    return true;
  }
  if (!r.attribute) return false;
  const char* name = r.attribute.name();
  // The packet writer puts the attributes in field order: try that first.
  std::size_t field = r.next_field;
  const packet::ParsedPacket& document = r.rows_document();
  if (field >= document.tags.size() || document.tags[field] != name) {
    auto it = document.field_of_tag.find(std::string_view(name));
    if (it == document.field_of_tag.end()) {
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
  const FieldDef& def = rows_->head->fields[field];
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
