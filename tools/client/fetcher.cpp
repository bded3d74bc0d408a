#include "client/fetcher.h"

#include <algorithm>

#include "client/client_errors.h"
#include "platform/errors.h"
#include "platform/cp1251.h"
#include "provider/packet_format.h"

namespace dravel::client {

void FetchPackets(ServerCalls& server, const std::string& provider, const FetchPlan& plan, Progress& progress,
                  const std::function<void(const Variant& packet)>& on_packet) {
  std::int64_t total = 0;
  std::int32_t options = packet::kGetMetaData | packet::kGetReset;
  for (;;) {
    std::int32_t wanted = plan.packet_rows;
    if (plan.limit) {
      const std::int64_t left = *plan.limit - total;
      if (wanted < 0 || left < wanted) wanted = static_cast<std::int32_t>(std::min<std::int64_t>(left, INT32_MAX));
    }
    std::int32_t delivered = 0;
    const Variant packet = server.GetRecords(provider, wanted, options, delivered);
    options = packet::kGetMetaData;
    on_packet(packet);
    total += std::max(delivered, 0);
    const bool exhausted = wanted < 0 || delivered < wanted;
    if (exhausted || (plan.limit && total >= *plan.limit)) return;
    progress.Update(total);
  }
}

DataPacket ReadPacket(const Variant& packet) {
  if (packet.kind() != Variant::Kind::kBytes) throw CommandError("the server sent no data packet");
  try {
    return ReadDataPacket(packet.bytes());
  } catch (const Error& failure) {
    throw CommandError(Cp1251ToUtf8(failure.what()));
  }
}

DataPacket FetchAll(ServerCalls& server, const std::string& provider, Progress& progress) {
  DataPacket all;
  bool first = true;
  FetchPackets(server, provider, FetchPlan{}, progress, [&](const Variant& packet) {
    DataPacket part = ReadPacket(packet);
    if (first) all.fields = std::move(part.fields);
    first = false;
    for (auto& row : part.rows) all.rows.push_back(std::move(row));
  });
  return all;
}

DataPacket FetchFields(ServerCalls& server, const std::string& provider) {
  std::int32_t delivered = 0;
  DataPacket fields = ReadPacket(server.GetRecords(provider, 0, packet::kGetMetaData, delivered));
  // A count of 0 leaves the query open at its first row; close it again.
  (void)server.GetRecords(provider, 0, packet::kGetReset, delivered);
  return fields;
}

}  // namespace dravel::client
