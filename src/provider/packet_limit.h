// The largest data packet a fetch may build.
//
// A reply that carries a packet cannot be larger than what the ORB may send
// in one message; a packet that would not fit is refused while it is built,
// so that one request never holds more memory than that. Whoever sends the
// packets sets the limit before serving (the ORB layer: its message size
// limit less room for the reply around the packet). Thread-safe.
#pragma once

#include <cstddef>
#include <limits>

namespace dravel::packet {

inline constexpr std::size_t kNoPacketLimit = std::numeric_limits<std::size_t>::max();

// kNoPacketLimit until set.
void SetPacketSizeLimit(std::size_t bytes);
std::size_t PacketSizeLimit();

}  // namespace dravel::packet
