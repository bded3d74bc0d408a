/*
 * Keeps the limit in one process-wide atomic; relaxed order is enough, as no other data is
 * published through it.
 */
#include "provider/packet_limit.h"

#include <atomic>

namespace dravel::packet {

namespace {

std::atomic<std::size_t> limit{kNoPacketLimit};

}  // namespace

void SetPacketSizeLimit(std::size_t bytes) { limit.store(bytes, std::memory_order_relaxed); }

std::size_t PacketSizeLimit() { return limit.load(std::memory_order_relaxed); }

}  // namespace dravel::packet
