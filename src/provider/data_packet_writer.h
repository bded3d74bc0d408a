// Writes a data packet: the fields' descriptions, then rows added one at a
// time, field by field in the fields' order. Values go straight into one
// growing buffer; docs/PACKETS.md gives the format.
//
//   DataPacketWriter w(fields);
//   w.BeginRow(); w.Value(v0); w.Null(); w.Text("abc"); w.EndRow();
//   ByteArray packet = w.Finish();
//
// Not thread-safe; one writer per packet.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"
#include "provider/packet_buffer.h"

namespace dravel {

class DataPacketWriter {
 public:
  // Writes everything up to the first row. `reserve_bytes` is a hint for
  // the packet's final size. A packet that would grow past `limit_bytes`
  // fails the call that would pass it with Error "Data packet exceeds the
  // message size limit of N bytes; ..."; the writer is then unusable.
  explicit DataPacketWriter(std::vector<FieldDef> fields, std::size_t reserve_bytes = 0,
                            std::size_t limit_bytes = SIZE_MAX);

  const std::vector<FieldDef>& fields() const { return fields_; }
  std::size_t row_count() const { return rows_; }
  std::size_t size() const { return out_.size(); }

  void BeginRow();
  // One call per field, in order. REQUIRES: BeginRow was called and fewer
  // calls than fields have been made since. A value that has no form of the
  // field's kind throws DatabaseError "Invalid value for field '%s'"; the
  // writer is then unusable.
  void Null();
  void Value(const Variant& value);
  // Fast forms for values read straight from storage; they convert as Value
  // does when the field is of another kind.
  void Text(std::string_view cp1251);
  // The value of a text field (String, FixedChar, Memo, FmtMemo) given as
  // UTF-8: written straight, as Text of its Windows-1251 form would write it,
  // when Windows-1251 holds every character of it; otherwise nothing is
  // written and the result is false (the caller hands over the value).
  [[nodiscard]] bool TextUtf8(std::string_view utf8);
  void Integer(std::int64_t value);
  void Float(double value);
  void Bytes(std::span<const std::uint8_t> bytes);
  // REQUIRES: every field had its call.
  void EndRow();

  // The packet; the writer is empty afterwards.
  ByteArray Finish();

 private:
  void OpenValue();           // writes ` TAG="`
  void CloseValue() { out_.Append('"'); ++field_; }
  [[noreturn]] void ThrowInvalid() const;

  std::vector<FieldDef> fields_;
  std::vector<std::string> prefixes_;  // ` TAG="` of each field
  packet::PacketBuffer out_;
  std::size_t field_ = 0;  // next field of the current row
  std::size_t rows_ = 0;
};

}  // namespace dravel
