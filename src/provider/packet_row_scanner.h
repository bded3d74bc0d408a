// The ROWs of a data packet read straight from its text, without building a
// document, in the one form the packet writer gives them: `<ROW` and its
// attributes, each ` TAG="value"`, then `/>`, no text between rows, and
// `</ROWDATA></DATAPACKET>` with nothing after it but blanks. Whatever else
// XML allows (blanks inside a tag, other escapes, comments, single quotes),
// and every fault, the scanner leaves to the document reader: it stops with
// kOther at the row that holds it, before handing out any of that row.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "provider/packet_document.h"

namespace dravel::packet {

struct RowValue {
  std::size_t field = 0;  // index in the packet's fields
  std::string_view text;  // UTF-8, escapes resolved
};

class PacketRowScanner {
 public:
  enum class Step { kRow, kEnd, kOther };

  // `rows`: the packet's text after `<ROWDATA>`, which must outlive the
  // scanner, as must `head` (the tags of its fields).
  PacketRowScanner(std::string_view rows, const ParsedPacket& head);

  // The next row's attributes into `out` (kRow), the end of the packet
  // (kEnd), or kOther (see above; `out` then holds nothing to use). The texts
  // stay valid while the scanner lives.
  Step Next(std::vector<RowValue>& out);

 private:
  bool Attribute(std::vector<RowValue>& out);
  bool Value(std::string_view& text);
  bool End();

  const char* p_;
  const char* end_;
  const ParsedPacket& head_;
  std::size_t next_field_ = 0;  // the writer puts attributes in field order
  // Texts with escapes, resolved: as long as the rest of the packet at most,
  // so one allocation, made at the first escape, holds them all.
  std::unique_ptr<char[]> unescaped_;
  char* unescaped_end_ = nullptr;
};

}  // namespace dravel::packet
