// The connection watcher on real sockets (socket pairs; loopback TCP for
// keepalive), without an ORB.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "corba/connection_tracker.h"
#include "wait_until.h"

namespace dravel::corba {
namespace {

using namespace std::chrono_literals;
using test_support::WaitUntil;

// A connected pair of sockets; `server` plays the ORB's end.
struct Pair {
  // socketpair returns two descriptors that are already connected, so closing one is seen by the
  // other as a hang-up, with no address or listener involved.
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
    server = fds[0];
    client = fds[1];
  }
  ~Pair() {
    CloseClient();
    if (server >= 0) close(server);
  }
  // Resetting the number to -1 lets the destructor call this again without closing a descriptor
  // that the system may have handed to something else in the meantime.
  void CloseClient() {
    if (client >= 0) close(client);
    client = -1;
  }
  int server, client;
};

class TrackerTest : public ::testing::Test {
 protected:
  TrackerTest() { tracker_.Start(); }
  // The callback keeps a reference to the caller's counter, which is atomic because the watcher
  // thread raises it while the test reads it.
  ConnectionTracker::ObjectKey AddObject(std::atomic<int>& releases) {
    const auto key = tracker_.NewKey();
    tracker_.Add(key, [&releases] { ++releases; });
    return key;
  }
  ConnectionTracker tracker_;
};

TEST_F(TrackerTest, ObjectIsReleasedOnceWhenItsLastConnectionCloses) {
  std::atomic<int> releases{0};
  const auto key = tracker_.NewKey();
  const auto releasing = tracker_.Add(key, [&releases] { ++releases; });
  Pair first, second;
  ASSERT_TRUE(tracker_.Tie(key, first.server));
  ASSERT_TRUE(tracker_.Tie(key, second.server));
  ASSERT_TRUE(tracker_.Tie(key, first.server));  // again: nothing new

  // One of two ties is left, so nothing may happen yet. That cannot be waited for as a condition;
  // the pause gives the watcher time to release wrongly.
  first.CloseClient();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(releases, 0);
  EXPECT_FALSE(*releasing);
  second.CloseClient();
  // The release runs on the watcher thread, hence the polling. The later pause would reveal a
  // second release.
  EXPECT_TRUE(WaitUntil([&] { return releases == 1; }));
  EXPECT_TRUE(*releasing);  // set before the release ran
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(releases, 1);
  // Being released, it refuses further calls.
  Pair third;
  EXPECT_FALSE(tracker_.Tie(key, third.server));
}

TEST_F(TrackerTest, ObjectsOfOneConnectionGoTogetherOthersStay) {
  std::atomic<int> a{0}, b{0}, c{0};
  const auto key_a = AddObject(a), key_b = AddObject(b), key_c = AddObject(c);
  Pair shared, own;
  tracker_.Tie(key_a, shared.server);
  tracker_.Tie(key_b, shared.server);
  tracker_.Tie(key_c, own.server);
  // Three ties make two connections: the count goes by socket, and a and b share one.
  EXPECT_EQ(tracker_.ConnectionCount(), 2u);

  shared.CloseClient();
  EXPECT_TRUE(WaitUntil([&] { return a == 1 && b == 1; }));
  EXPECT_EQ(c, 0);
  // This is read without waiting, so the closed connection must have left the count by the time
  // both releases have been counted.
  EXPECT_EQ(tracker_.ConnectionCount(), 1u);
}

TEST_F(TrackerTest, IdleConnectionsAndUntiedObjectsAreNeverReleased) {
  std::atomic<int> tied{0}, untied{0};
  const auto key = AddObject(tied);
  AddObject(untied);
  Pair pair;
  tracker_.Tie(key, pair.server);
  tracker_.Tie(key, -1);  // an in-process call: nothing to tie
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(tied, 0);
  EXPECT_EQ(untied, 0);
}

TEST_F(TrackerTest, RemovedObjectIsNotReleasedAndItsConnectionIsDropped) {
  std::atomic<int> releases{0};
  const auto key = AddObject(releases);
  Pair pair;
  tracker_.Tie(key, pair.server);
  // The key was the connection's last tied object, so removing it drops the connection although
  // the socket is still open. Both counts are checked at once, so Remove must do this before it
  // returns.
  tracker_.Remove(key);
  EXPECT_EQ(tracker_.ObjectCount(), 0u);
  EXPECT_EQ(tracker_.ConnectionCount(), 0u);
  pair.CloseClient();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(releases, 0);
}

TEST_F(TrackerTest, ReleaseMayRemoveTheObjectFromTheWatcherThread) {
  std::atomic<int> releases{0};
  const auto key = tracker_.NewKey();
  // The callback calls back into the tracker, so it must not run while the tracker holds a
  // non-recursive lock that Remove needs: the watcher thread would block itself. The key is
  // captured by value.
  tracker_.Add(key, [&, key] {
    ++releases;
    tracker_.Remove(key);  // as the servant's destructor does
  });
  Pair pair;
  tracker_.Tie(key, pair.server);
  pair.CloseClient();
  EXPECT_TRUE(WaitUntil([&] { return releases == 1 && tracker_.ObjectCount() == 0; }));
}

TEST_F(TrackerTest, ClosedSocketNumberReusedByAnotherConnectionIsNotConfused) {
  std::atomic<int> first_releases{0}, second_releases{0};
  const auto first_key = AddObject(first_releases), second_key = AddObject(second_releases);
  auto first = std::make_unique<Pair>();
  tracker_.Tie(first_key, first->server);
  first.reset();  // both ends closed: the ORB's socket number is free again
  Pair second;    // most likely gets the same numbers
  // A tracker that knew connections by descriptor number alone could attach this tie to the first
  // pair's record and release the second object on the first pair's hang-up.
  tracker_.Tie(second_key, second.server);
  EXPECT_TRUE(WaitUntil([&] { return first_releases == 1; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(second_releases, 0);
}

// Start is not called here: the socket options must be in place as soon as Tie returns, without
// the watcher's help.
TEST(TrackerKeepAliveTest, TcpSocketsGetKeepAlive) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  // The zeroed address asks for port 0, so the system picks a free one; getsockname then reads it
  // back for the client to connect to.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  // The kernel completes the connection from the listen backlog, so connect returns before accept
  // is called and one thread can play both ends.
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const int server = accept(listener, nullptr, nullptr);

  ConnectionTracker tracker(KeepAlive{7, 3, 2});
  const auto key = tracker.NewKey();
  tracker.Add(key, [] {});
  tracker.Tie(key, server);
  int on = 0, idle = 0;
  socklen_t length = sizeof(int);
  getsockopt(server, SOL_SOCKET, SO_KEEPALIVE, &on, &length);
  getsockopt(server, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length);
  EXPECT_EQ(on, 1);
  // The first KeepAlive value, 7, must come back as the socket's idle time.
  EXPECT_EQ(idle, 7);
  close(server);
  close(client);
  close(listener);
}

}  // namespace
}  // namespace dravel::corba
