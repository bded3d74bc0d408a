#include "client/fetcher.h"

#include <algorithm>
#include <future>

#include "client/client_errors.h"
#include "platform/errors.h"
#include "platform/cp1251.h"
#include "provider/packet_format.h"

namespace dravel::client {

namespace {

struct Reply {
  Variant packet;
  std::int32_t wanted = 0;
  std::int32_t delivered = 0;
};

}  // namespace

// While one packet is handed on, the next is already asked for on a thread of
// its own, so that the server builds it while the client writes the last one.
// The server runs one object's calls one after the other, in the order they
// come. A call that fails is reported once the packets before it are handed on.
void FetchPackets(ServerCalls& server, const std::string& provider, const FetchPlan& plan, Progress& progress,
                  const std::function<void(const Variant& packet)>& on_packet) {
  auto call = [&server, &provider, &plan](std::int64_t total, std::int32_t options) {
    Reply reply;
    reply.wanted = plan.packet_rows;
    if (plan.limit) {
      const std::int64_t left = *plan.limit - total;
      if (reply.wanted < 0 || left < reply.wanted) {
        reply.wanted = static_cast<std::int32_t>(std::min<std::int64_t>(left, INT32_MAX));
      }
    }
    reply.packet = server.GetRecords(provider, reply.wanted, options, reply.delivered);
    return reply;
  };
  std::int64_t total = 0;
  Reply reply = call(total, packet::kGetMetaData | packet::kGetReset);
  for (;;) {
    total += std::max(reply.delivered, 0);
    const bool exhausted = reply.wanted < 0 || reply.delivered < reply.wanted;
    const bool last = exhausted || (plan.limit && total >= *plan.limit);
    // A future of std::async waits for its call when dropped, also when
    // on_packet throws.
    std::future<Reply> next;
    if (!last) next = std::async(std::launch::async, call, total, packet::kGetMetaData);
    on_packet(reply.packet);
    if (last) return;
    progress.Update(total);
    reply = next.get();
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
