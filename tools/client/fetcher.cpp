#include "client/fetcher.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <thread>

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
  std::exception_ptr failure;  // the call failed: nothing else is set
};

// How many packets that came may wait for their turn while the next is being
// asked for: the client holds at most this many, the one it writes and the
// one on its way.
constexpr std::size_t kWaitingPackets = 1;

// The calls, one after the other on a thread of their own, each asked as soon
// as the one before came back and there is room for its packet: the server
// builds the next packet while the client writes the last, and nothing waits
// on the client between two calls. The packets are taken in the order they
// came; dropping the line stops it after the call under way.
class PacketLine {
 public:
  PacketLine(std::function<Reply(std::int64_t total, std::int32_t options)> call,
             std::function<bool(const Reply&, std::int64_t total)> last)
      : call_(std::move(call)), last_(std::move(last)), caller_([this](std::stop_token stop) { Run(stop); }) {}

  // The next reply, in the order of the calls. REQUIRES: the reply before was
  // not the last (a failure or one that `last` names).
  Reply Take() {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [this] { return !replies_.empty(); });
    Reply reply = std::move(replies_.front());
    replies_.pop_front();
    changed_.notify_all();
    return reply;
  }

 private:
  void Run(std::stop_token stop) {
    std::int64_t total = 0;
    std::int32_t options = packet::kGetMetaData | packet::kGetReset;
    for (;;) {
      Reply reply;
      try {
        reply = call_(total, options);
      } catch (...) {
        reply = Reply{};
        reply.failure = std::current_exception();
      }
      total += std::max(reply.delivered, 0);
      const bool last = reply.failure || last_(reply, total);
      std::unique_lock lock(mu_);
      replies_.push_back(std::move(reply));
      changed_.notify_all();
      if (last) return;
      if (!changed_.wait(lock, stop, [this] { return replies_.size() <= kWaitingPackets; })) return;
      options = packet::kGetMetaData;
    }
  }

  std::function<Reply(std::int64_t, std::int32_t)> call_;
  std::function<bool(const Reply&, std::int64_t)> last_;
  std::mutex mu_;
  std::condition_variable_any changed_;
  std::deque<Reply> replies_;  // guarded by mu_
  std::jthread caller_;        // last: it starts once the rest is ready, and stops and joins first
};

}  // namespace

// The server runs one object's calls one after the other, in the order they
// come, so one call at a time keeps the packets in order. A call that fails
// is reported once the packets before it are handed on.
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
  auto last = [&plan](const Reply& reply, std::int64_t total) {
    const bool exhausted = reply.wanted < 0 || reply.delivered < reply.wanted;
    return exhausted || (plan.limit && total >= *plan.limit);
  };
  PacketLine line(call, last);
  std::int64_t total = 0;
  for (;;) {
    Reply reply = line.Take();
    if (reply.failure) std::rethrow_exception(reply.failure);
    total += std::max(reply.delivered, 0);
    on_packet(reply.packet);
    if (last(reply, total)) return;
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
