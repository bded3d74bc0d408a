// How long server objects live: as long as their client's connections.
#include <signal.h>

#include <thread>

#include "server_fixture.h"

namespace dravel::corba_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

using LifetimeTest = ServerTest;

TEST_F(LifetimeTest, TwoCreateInstanceGiveTwoDistinctObjects) {
  Dravel5::IDravel_var first = server_.NewObject();
  Dravel5::IDravel_var second = server_.NewObject();
  EXPECT_FALSE(first->_is_equivalent(second));
  EXPECT_EQ(server_.State().created, 2);
  EXPECT_EQ(server_.State().live(), 2);
}

TEST_F(LifetimeTest, ClientsThatLeaveReleaseTheirObjectsOneByOne) {
  auto first = StartClient(server_.url(), {});
  auto second = StartClient(server_.url(), {});
  ASSERT_EQ(server_.State().live(), 2);

  first->CloseInput();
  ASSERT_EQ(first->Wait(seconds(30)), 0);
  EXPECT_TRUE(WaitUntil([&] { return server_.State().live() == 1; }));

  second->CloseInput();
  ASSERT_EQ(second->Wait(seconds(30)), 0);
  EXPECT_TRUE(WaitUntil([&] { return server_.State().live() == 0; }));
  EXPECT_EQ(server_.State().destroyed, 2);
  EXPECT_EQ(server_.State().violations, 0);
}

// How soon a killed client's objects go is a benchmark's question; here only
// that they go, within a liveness bound a loaded machine keeps.
TEST_F(LifetimeTest, KilledClientReleasesEachObjectOnce) {
  // Two objects, and two connections (calls at once open a second one).
  auto client = StartClient(server_.url(), {"objects", "2", "parallel"});
  ASSERT_EQ(server_.State().live(), 2);

  client->Signal(SIGKILL);
  ASSERT_TRUE(client->Wait(seconds(10)));
  EXPECT_TRUE(WaitUntil([&] { return server_.State().live() == 0; }));
  // Nothing is released twice, even later.
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(server_.State().created, 2);
  EXPECT_EQ(server_.State().destroyed, 2);
  EXPECT_EQ(server_.State().violations, 0);
}

TEST_F(LifetimeTest, ObjectOfAClientKilledMidCallGoesAfterTheCall) {
  auto client = StartClient(server_.url(), {"call-sleep", "1000"});
  ASSERT_TRUE(WaitUntil([&] { return server_.State().busy == 1; }));

  client->Signal(SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return server_.State().live() == 0; }));
  // The destructor found no call running on its object.
  EXPECT_EQ(server_.State().violations, 0);
}

TEST_F(LifetimeTest, ObjectNeverCalledIsTiedToItsCreatingConnection) {
  auto client = StartClient(server_.url(), {"objects", "3"});
  ASSERT_EQ(server_.State().live(), 3);
  client->Signal(SIGKILL);
  EXPECT_TRUE(WaitUntil([&] { return server_.State().live() == 0; }));
}

TEST_F(LifetimeTest, CreateInstanceThatFailsCountsNothing) {
  Dravel5::IDravel_var object = server_.NewObject();
  CORBA::WString_var provider = Wide("FailNextCreate");
  CORBA::Any_var nothing = AnyOf(Variant());
  CORBA::Any_var ignored = object->AS_DataRequest(provider, nothing.in());

  try {
    Dravel5::IDravel_var refused = server_.NewObject();
    FAIL() << "CreateInstance succeeded";
  } catch (const CORBA::UNKNOWN& failure) {
    EXPECT_EQ(failure.completed(), CORBA::COMPLETED_NO);
  }
  EXPECT_EQ(server_.State().created, 1);
  Dravel5::IDravel_var next = server_.NewObject();
  EXPECT_EQ(server_.State().created, 2);
}

// The server never closes a connection for idleness: with its scan for idle
// connections running every second, an idle client keeps its object.
TEST(IdleLifetimeTest, IdleClientKeepsItsObject) {
  TestServer server({"-ORBscanGranularity", "1"});
  Dravel5::IDravel_var object = server.NewObject();
  std::this_thread::sleep_for(seconds(3));
  EXPECT_EQ(server.State().live(), 1);
  CORBA::Any_var names = object->AS_GetProviderNames();
  EXPECT_EQ(ValueOf(names.in()).kind(), Variant::Kind::kArray);
  EXPECT_EQ(server.Stop(), 0);
}

// Why clients must keep idle connections open: an omniORB client closes them
// after its outConScanPeriod, and that ends its object.
TEST(IdleLifetimeTest, ClientThatClosesIdleConnectionsLosesItsObject) {
  TestServer server;
  auto client = StartClient(server.url(), {"-ORBoutConScanPeriod", "1", "-ORBscanGranularity", "1"});
  ASSERT_EQ(server.State().live(), 1);
  EXPECT_TRUE(WaitUntil([&] { return server.State().live() == 0; }));
  client->CloseInput();
  EXPECT_EQ(client->Wait(seconds(30)), 0);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace dravel::corba_test
