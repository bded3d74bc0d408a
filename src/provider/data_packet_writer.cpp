/*
 * Builds a data packet front to back in one buffer: the constructor writes the head, the row calls
 * append attributes, and Finish adds the tail and hands the bytes over. The counter field_ carries
 * the state between calls: it picks the prefix and the kind for the next value, and moves on in
 * Null and CloseValue. The typed calls write directly where the field's kind allows it and
 * otherwise go through Value.
 */
#include "provider/data_packet_writer.h"

#include <algorithm>
#include <cassert>

#include "platform/errors.h"
#include "provider/packet_format.h"
#include "provider/packet_metadata.h"
#include "provider/packet_values.h"

namespace dravel {

using packet::AppendValue;

namespace {

bool IsText(FieldKind kind) {
  return kind == FieldKind::kString || kind == FieldKind::kFixedChar || kind == FieldKind::kMemo ||
         kind == FieldKind::kFmtMemo;
}

}  // namespace

DataPacketWriter::DataPacketWriter(std::vector<FieldDef> fields, std::size_t reserve_bytes, std::size_t limit_bytes)
    : fields_(std::move(fields)), out_(std::max<std::size_t>(reserve_bytes, 4096), limit_bytes) {
  // Tags are worked out from fields_, since the parameter has been moved from by now. Building
  // each prefix once means a value later opens with a single append.
  std::vector<std::string> tags = packet::AssignRowTags(fields_);
  prefixes_.reserve(tags.size());
  for (const std::string& tag : tags) prefixes_.push_back(" " + tag + "=\"");
  packet::AppendPacketHead(out_, fields_, tags);
}

void DataPacketWriter::BeginRow() {
  out_.Append("<ROW");
  field_ = 0;
}

void DataPacketWriter::EndRow() {
  assert(field_ == fields_.size());
  out_.Append("/>");
  ++rows_;
}

void DataPacketWriter::OpenValue() {
  assert(field_ < fields_.size());
  out_.Append(prefixes_[field_]);
}

// Writes nothing: a missing attribute is how the packet says null.
void DataPacketWriter::Null() {
  assert(field_ < fields_.size());
  ++field_;
}

void DataPacketWriter::Value(const Variant& value) {
  if (value.is_null() || value.is_empty()) return Null();
  OpenValue();
  if (!AppendValue(out_, fields_[field_].kind, value)) ThrowInvalid();
  CloseValue();
}

void DataPacketWriter::Text(std::string_view cp1251) {
  if (!IsText(fields_[field_].kind)) return Value(Variant::String(std::string(cp1251)));
  OpenValue();
  packet::AppendText(out_, cp1251);
  CloseValue();
}

bool DataPacketWriter::TextUtf8(std::string_view utf8) {
  assert(IsText(fields_[field_].kind));
  // Taken before the prefix is written, so that Truncate drops the prefix along with any partial
  // text. As field_ has not moved, the caller can then give the same field through Value.
  const std::size_t before = out_.size();
  OpenValue();
  if (!packet::AppendTextUtf8(out_, utf8)) {
    out_.Truncate(before);
    return false;
  }
  CloseValue();
  return true;
}

void DataPacketWriter::Integer(std::int64_t value) {
  FieldKind kind = fields_[field_].kind;
  bool int32 = value >= INT32_MIN && value <= INT32_MAX;
  // For example, 3000000000 is written as digits into a kLargeInt or text field, but for kInteger
  // it is past INT32_MAX and takes the Value route.
  bool fits = kind == FieldKind::kLargeInt || IsText(kind) ||
              ((kind == FieldKind::kInteger || kind == FieldKind::kAutoInc) && int32);
  if (!fits) return Value(Variant::Double(static_cast<double>(value)));  // checks the kind's range
  OpenValue();
  packet::AppendInteger(out_, value);
  CloseValue();
}

void DataPacketWriter::Float(double value) {
  FieldKind kind = fields_[field_].kind;
  if (kind != FieldKind::kFloat && kind != FieldKind::kCurrency) return Value(Variant::Double(value));
  OpenValue();
  packet::AppendDouble(out_, value);
  CloseValue();
}

void DataPacketWriter::Bytes(std::span<const std::uint8_t> bytes) {
  FieldKind kind = fields_[field_].kind;
  if (kind == FieldKind::kGraphic || kind == FieldKind::kBlob) {
    OpenValue();
    packet::AppendBase64(out_, bytes);
    CloseValue();
  } else if (IsText(kind)) {
    // Bytes given for a text field are taken as Windows-1251 characters.
    Text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    Value(Variant::Bytes(ByteArray(bytes.begin(), bytes.end())));
  }
}

ByteArray DataPacketWriter::Finish() {
  packet::AppendPacketTail(out_);
  return out_.Release();
}

void DataPacketWriter::ThrowInvalid() const {
  throw DatabaseError(FormatMessage("Invalid value for field '%s'", fields_[field_].name));
}

}  // namespace dravel
