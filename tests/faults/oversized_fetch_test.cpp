// Fetches larger than one message may carry: all rows of a B0 many times the
// server's message size limit (-ORBgiopMaxMsgSize, made small here so that
// the test stays light), in one packet. Such a call fails as any call fails
// and keeps the connection and the object; the server never holds more than
// the limit allows per request, ten such requests at once included, and
// answers small calls meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "corba/iiop_address.h"
#include "giop_wire.h"
#include "provider/packet_format.h"
#include "server_watch.h"

namespace dravel::test_support {
namespace {

using std::chrono::milliseconds;

// The server's message size limit here, and the packet limit that follows
// from it: 64 KB of each reply are kept for what surrounds the packet.
constexpr std::uint32_t kMessageLimit = 1 << 20;
constexpr std::size_t kPacketLimit = kMessageLimit - (64 << 10);
// All rows of B0 (over 6 KB each in a packet): some 20 times the limit.
constexpr int kB0Rows = 3000;
constexpr int kConcurrentFetches = 10;

constexpr milliseconds kAnswerPatience(120000);

ServerOptions SmallMessages() {
  ServerOptions options;
  options.extra_args = {"-ORBgiopMaxMsgSize", std::to_string(kMessageLimit)};
  // Freed blocks go back at once, so that the peak resident memory shows
  // what the requests held rather than AddressSanitizer's quarantine.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env = {{"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0"}};
  return options;
}

class OversizedFetchTest : public ServerTest {
 protected:
  OversizedFetchTest() : ServerTest(kB0Rows, SmallMessages()), watch_(server()) {}

  // Rows of AdHocProvider (all of B0, from its first row) fetched in
  // packets of `packet_rows`.
  int FetchInPackets(Client& client, int packet_rows) {
    int total = 0;
    for (int options = packet::kGetReset;; options = 0) {
      const Fetched packet = client.Fetch("AdHocProvider", packet_rows, options);
      total += packet.recs_out;
      if (packet.recs_out < packet_rows) return total;
    }
  }

  ServerWatch watch_;
};

TEST_F(OversizedFetchTest, APacketOverTheLimitFailsTheCallAndKeepsTheObject) {
  Client client(server());
  // A first packet: the query stands after its rows.
  const Fetched first = client.Fetch("AdHocProvider", 10);
  ASSERT_EQ(first.recs_out, 10);
  for (const std::int32_t count : {-1, kB0Rows}) {
    SCOPED_TRACE(count);
    EXPECT_TRUE(FailsOnServer([&] { client.Fetch("AdHocProvider", count); }));
    // The same object serves, and the failure closed the query: the next
    // fetch starts at the first row again.
    const Fetched again = client.Fetch("AdHocProvider", 10);
    EXPECT_EQ(again.rows, first.rows);
  }
  // What a client does instead: fetch in packets.
  EXPECT_EQ(FetchInPackets(client, 100), kB0Rows);

  const std::string output = server().Stderr();
  const std::string line = "operation=AS_GetRecords provider=AdHocProvider";
  const std::string error = "error=\"Data packet exceeds the message size limit of " + std::to_string(kPacketLimit) +
                            " bytes; fetch fewer records at a time\"";
  std::size_t failures = 0;
  for (std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) {
    const std::size_t end = output.find('\n', at);
    EXPECT_NE(output.substr(at, end - at).find(error), std::string::npos) << output.substr(at, end - at);
    ++failures;
  }
  EXPECT_EQ(failures, 2u) << output;
}

TEST_F(OversizedFetchTest, TenFullFetchesAtOnceStayWithinTheLimitWhileSmallCallsAreAnswered) {
  CORBA::Object_var factory = ClientOrb()->string_to_object(server().ior().c_str());
  const std::optional<corba::IiopAddress> address = corba::FirstIiopAddress(factory);
  ASSERT_TRUE(address.has_value());

  // Ten clients, each on a connection of its own with an object of its own.
  std::vector<std::unique_ptr<RawConnection>> connections;
  std::vector<std::string> keys;
  for (int i = 0; i < kConcurrentFetches; ++i) {
    connections.push_back(std::make_unique<RawConnection>(address->host, address->port));
    Cdr create = StartRequest(address->object_key, "CreateInstance");
    create.String("big fetch");
    ASSERT_TRUE(connections.back()->Send(FinishRequest(create)));
    const std::optional<GiopMessage> reply = connections.back()->Receive(kAnswerPatience);
    ASSERT_TRUE(reply && reply->reply_status == 0);
    keys.push_back(ObjectKeyOfReply(*reply));
  }
  Client small(server());
  ASSERT_EQ(small.Fetch("Provider1", 3).recs_out, 3);

  const auto get_records = [](std::int32_t count) {
    Cdr params;
    params.WString(u"AdHocProvider").ULong(static_cast<std::uint32_t>(count)).ULong(0).ULong(0);
    return params.bytes();
  };
  watch_.ResetPeakResident();
  const long peak_before_kb = watch_.PeakResidentKb();
  // All ten requests are on their way before the first answer is read.
  for (int i = 0; i < kConcurrentFetches; ++i) {
    Cdr request = StartRequest(keys[i], "AS_GetRecords");
    request.Raw(get_records(-1));
    ASSERT_TRUE(connections[i]->Send(FinishRequest(request, 2)));
  }
  auto small_calls = std::async(std::launch::async, [&] {
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
      if (small.Fetch("Provider1", 3, packet::kGetReset).recs_out == 3) ++answered;
    }
    return answered;
  });
  for (int i = 0; i < kConcurrentFetches; ++i) {
    SCOPED_TRACE(i);
    const std::optional<GiopMessage> reply = connections[i]->Receive(kAnswerPatience);
    ASSERT_TRUE(reply.has_value()) << "no answer: the connection ended";
    EXPECT_EQ(reply->type, GiopType::kReply);
    EXPECT_EQ(reply->reply_status, 2u);
    EXPECT_EQ(reply->exception_id, "IDL:omg.org/CORBA/UNKNOWN:1.0");
  }
  EXPECT_EQ(small_calls.get(), 20);
  const long grown_kb = watch_.PeakResidentKb() - peak_before_kb;

  // Each request holds its packet (up to the limit; it doubles as it grows,
  // so twice that for a moment) and its session's page cache (2 MB).
  // ThreadSanitizer keeps shadow memory beside what the server touches, about
  // twice as much again; without the limit the growth is still several times
  // the bound.
#if defined(__SANITIZE_THREAD__)
  constexpr long kShadowFactor = 3;
#else
  constexpr long kShadowFactor = 1;
#endif
  constexpr long kAllowedKb =
      kShadowFactor * (kConcurrentFetches * (2 * kPacketLimit + (4 << 20)) / 1024 + 32 * 1024);
  EXPECT_LE(grown_kb, kAllowedKb) << "peak resident memory grew by " << grown_kb / 1024 << " MB";

  // Each connection and object stays: a small fetch on each is answered.
  for (int i = 0; i < kConcurrentFetches; ++i) {
    EXPECT_EQ(connections[i]->Call(keys[i], "AS_GetRecords", get_records(3)).reply_status, 0u);
  }
  EXPECT_TRUE(watch_.ClientCountSettlesAt(kConcurrentFetches + 1));
}

}  // namespace
}  // namespace dravel::test_support
