// The part that data packets and delta packets share: the document frame
// and the METADATA element with one FIELD per field, as written, and the
// packets' failures. Reading is in packet_document.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/field_def.h"
#include "provider/packet_buffer.h"

namespace dravel::packet {

// Writes the XML declaration, <DATAPACKET Version="2.0">, METADATA and the
// opening <ROWDATA>. `tags` are the row attribute names (AssignRowTags).
void AppendPacketHead(PacketBuffer& out, const std::vector<FieldDef>& fields, const std::vector<std::string>& tags);
// Closes ROWDATA and DATAPACKET.
void AppendPacketTail(PacketBuffer& out);

// "<what>: <detail>", as a DatabaseError; `detail` is Windows-1251.
[[noreturn]] void ThrowPacketError(std::string_view what, std::string_view detail);
// A name from a packet (UTF-8) for a message: Windows-1251, cut at 64 characters.
std::string NameForMessage(std::string_view utf8);

}  // namespace dravel::packet
