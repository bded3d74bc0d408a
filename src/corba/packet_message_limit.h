// Data packets that fit in one reply.
//
// omniORB refuses to send a message above its limit (-ORBgiopMaxMsgSize): it
// answers a GIOP MessageError instead and closes the connection, and with it
// the client's server object. So a fetch stops building its packet where the
// reply would pass that limit and fails as any call fails (the connection and
// the object stay), and one request never holds more than that.
#pragma once

#include <cstddef>

namespace dravel::corba {

// Room in a reply for everything but the packet's bytes: the GIOP and reply
// headers, the any's TypeCode and length, the out parameters.
inline constexpr std::size_t kReplyFraming = 64 << 10;

// The packet limit for a message limit of `message_bytes`.
std::size_t PacketLimitFor(std::size_t message_bytes);

// Sets packet::PacketSizeLimit() from the ORB's message limit.
// REQUIRES: after ORB_init.
void LimitPacketsToMessageSize();

}  // namespace dravel::corba
