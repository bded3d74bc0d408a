// CSV records straight from a data packet's ROW attributes, without reading
// the values into Variants first: the packet's value forms are the CSV forms,
// so most values are copied as the XML parser unescaped them. The records are
// the same as ValueForm and WriteCsvRecord give for the packet's rows.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "provider/data_packet_reader.h"

namespace dravel::client {

class PacketCsvWriter {
 public:
  // Records come in pieces of about this many bytes (more for a row that is
  // longer), so that a packet of many megabytes is not held as CSV whole.
  static constexpr std::size_t kPieceBytes = 64 * 1024;

  // One record per next ROW of `packet`, for rows until the piece reaches
  // kPieceBytes or the rows end: the fields at `columns` (indexes into
  // packet.fields()), in that order. Empty once all rows are written. The
  // text stays valid until the next call. Throws DatabaseError "Invalid data
  // packet: ..." for what ReadDataPacket refuses: an element other than ROW,
  // an attribute that names no field, a value that is no value of its field's
  // kind.
  std::string_view Rows(DataPacketReader& packet, const std::vector<std::size_t>& columns);

 private:
  // Room for `n` more bytes at the end of what is written.
  char* Reserve(std::size_t n);
  void Commit(char* end) { size_ = static_cast<std::size_t>(end - buffer_.get()); }
  void Append(std::string_view text);

  // Grown as needed and kept from packet to packet; never zero-filled.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  // Per field, the current row's attribute value; a null data(): no attribute (null).
  std::vector<std::string_view> values_;
};

}  // namespace dravel::client
