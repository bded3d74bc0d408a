// Fetching a provider's rows in packets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "client/progress.h"
#include "client/server_calls.h"
#include "provider/data_packet_reader.h"

namespace dravel::client {

inline constexpr std::int32_t kDefaultPacketRows = 1000;

struct FetchPlan {
  std::int32_t packet_rows = kDefaultPacketRows;  // -1: all rows in one packet
  std::optional<std::int64_t> limit;               // stop after this many rows
};

// Fetches from the first row of the provider's current SQL text (the first
// call asks for a reset), packet after packet, until a packet comes short or
// the limit is reached. Hands each packet, as the server sent it, to
// `on_packet`; `progress` learns the running count while more packets follow.
void FetchPackets(ServerCalls& server, const std::string& provider, const FetchPlan& plan, Progress& progress,
                  const std::function<void(const Variant& packet)>& on_packet);

// The fields and rows of a data packet. Throws CommandError for a value that
// is no packet or does not read.
DataPacket ReadPacket(const Variant& packet);

// Every row, in one DataPacket.
DataPacket FetchAll(ServerCalls& server, const std::string& provider, Progress& progress);

// The fields only (no rows are read; the query is closed again).
DataPacket FetchFields(ServerCalls& server, const std::string& provider);

}  // namespace dravel::client
