// Fetched rows written out: as an aligned table or as CSV, with only the
// chosen fields and the rows that match --where.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "client/field_values.h"
#include "provider/data_packet_reader.h"

namespace dravel::client {

enum class RowFormat { kTable, kCsv };

struct RowSelection {
  std::vector<std::string> fields;  // field names, UTF-8; empty: all, in the packet's order
  std::vector<Assignment> where;    // rows must hold all these values
};

class RowOutput {
 public:
  virtual ~RowOutput() = default;
  // One packet of the fetch; every packet carries the same fields. Throws
  // UsageError (on the first packet) for a field the provider does not have.
  virtual void Packet(const DataPacket& packet) = 0;
  // One packet as the server sent it: read, then as Packet. Throws
  // CommandError for a value that is no packet or does not read.
  virtual void RawPacket(const Variant& packet);
  // After the last packet.
  virtual void Finish() = 0;
};

// Table: the header, the rows, "(N rows)"; cells cut at `max_width` columns
// (0: never). CSV: a header record of the field names, then a record per row.
std::unique_ptr<RowOutput> MakeRowOutput(RowFormat format, std::ostream& out, RowSelection selection,
                                         std::size_t max_width);

}  // namespace dravel::client
