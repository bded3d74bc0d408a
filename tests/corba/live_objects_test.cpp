// The live server objects as the status page lists them: the client's
// address split into host and port, calls counted, entries gone with their
// objects.
#include <gtest/gtest.h>

#include "corba/live_objects.h"

namespace dravel::corba {
namespace {

TEST(LiveObjectsTest, SplitsThePeerIntoHostAndPort) {
  struct Case {
    const char* peer;  // as PeerAddress gives it
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"10.0.0.17:51544", "10.0.0.17", 51544},
      {"[::1]:40112", "::1", 40112},
      {"[fe80::1]", "[fe80::1]", 0},
      {"local", "local", 0},
      {"", "", 0},
  };
  LiveObjects live;
  ConnectionTracker::ObjectKey key = 0;
  for (const Case& c : cases) live.Add(++key, c.peer);
  const std::vector<LiveObjectStatus> all = live.Snapshot();
  ASSERT_EQ(all.size(), std::size(cases));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(cases[i].peer);
    EXPECT_EQ(all[i].object, i + 1);
    EXPECT_EQ(all[i].client_host, cases[i].host);
    EXPECT_EQ(all[i].client_port, cases[i].port);
  }
}

TEST(LiveObjectsTest, CountsCallsOnTheEntryOrByNumberUntilTheObjectGoes) {
  LiveObjects live;
  const std::shared_ptr<LiveObjects::Entry> entry = live.Add(7, "127.0.0.1:5000");
  EXPECT_FALSE(live.Snapshot()[0].last_call_at.has_value());
  entry->CountCall("Provider1");  // as the object counts its own calls
  live.CountCall(7, "");
  live.CountCall(8, "Provider2");  // not (or no longer) live: nothing
  const LiveObjectStatus status = live.Snapshot()[0];
  EXPECT_EQ(status.calls, 2u);
  EXPECT_TRUE(status.last_call_at.has_value());
  EXPECT_EQ(status.open_query_provider, "");  // the last call's answer counts
  live.Remove(7);
  entry->CountCall("Provider1");  // an object on its way out: nothing shows
  EXPECT_TRUE(live.Snapshot().empty());
}

}  // namespace
}  // namespace dravel::corba
