// Reads a data packet back into fields and rows (for clients and tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel {

// A data packet read row by row: its fields first, then each ROW's values as
// the packet writes them (UTF-8, XML escapes resolved), not yet decoded. For
// readers that copy the packet's text forms straight on; ReadDataPacket below
// decodes every value.
//
// Failures are DatabaseError "Invalid data packet: <detail>", the texts
// ReadDataPacket gives.
//
// The rows are read straight from the text where they have the form the
// server writes (see PacketRowScanner); from the first row that has another
// form, or a fault, the packet is read as an XML document, so that either way
// the values and the failures are the same.
class DataPacketReader {
 public:
  enum class Parsing {
    kStreamed,  // rows from the text, the document from the first odd row on
    kDocument,  // the whole packet as a document (what kStreamed must equal)
  };

  // One attribute of a row: the index of its field in fields() and its text,
  // valid while the reader lives.
  struct Value {
    std::size_t field = 0;
    std::string_view text;
  };

  enum class Bytes {
    kCopied,    // the reader keeps its own copy of the packet
    kBorrowed,  // the reader reads the caller's bytes, which must outlive it
  };

  // Reads `bytes` as far as the fields.
  // Throws for bad XML, a missing METADATA/FIELDS/ROWDATA, a field without a
  // name or with an unknown type, a width out of range, two fields under one
  // name, too many fields. Bad XML among the rows: at once when read as a
  // document, else from NextRow when the reading gets there.
  explicit DataPacketReader(std::span<const std::uint8_t> bytes, Parsing parsing = Parsing::kStreamed,
                            Bytes ownership = Bytes::kCopied);
  ~DataPacketReader();
  DataPacketReader(const DataPacketReader&) = delete;
  DataPacketReader& operator=(const DataPacketReader&) = delete;

  const std::vector<FieldDef>& fields() const;

  // Moves to the next ROW: true, or false after the last one. Throws for an
  // element in ROWDATA other than ROW, and for bad XML (see above).
  bool NextRow();
  // The current row's next attribute, in the order the row holds them: true
  // with `out` set, or false after the last one. A field the row has no
  // attribute for is null. Throws for an attribute that names no field.
  bool NextValue(Value& out);

  // The value of `text` for field `field`, as packet::DecodeValue gives it.
  // Throws for a text that is no value of the field's kind.
  Variant Decode(std::size_t field, std::string_view text) const;

 private:
  struct Rows;
  bool NextDocumentRow();
  void ReadAsDocument();
  std::unique_ptr<Rows> rows_;
};

struct DataPacket {
  std::vector<FieldDef> fields;
  // One value per field; null where the row has no attribute for the field.
  // Kinds as packet::DecodeValue gives them.
  std::vector<std::vector<Variant>> rows;
};

// Throws DatabaseError "Invalid data packet: ..." for a malformed packet: what
// DataPacketReader refuses, and a value that is no value of its field's kind.
DataPacket ReadDataPacket(std::span<const std::uint8_t> bytes);

}  // namespace dravel
