#include "corba/packet_message_limit.h"

#include <omniORB4/CORBA.h>

#include "provider/packet_limit.h"

namespace dravel::corba {

std::size_t PacketLimitFor(std::size_t message_bytes) {
  // A limit too small for the framing (no use for data packets anyway)
  // keeps half of it for the packet.
  return message_bytes > 2 * kReplyFraming ? message_bytes - kReplyFraming : message_bytes / 2;
}

void LimitPacketsToMessageSize() { packet::SetPacketSizeLimit(PacketLimitFor(omniORB::giopMaxMsgSize())); }

}  // namespace dravel::corba
