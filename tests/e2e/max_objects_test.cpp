// --max-objects: past the limit CreateInstance fails with NO_RESOURCES and
// the server logs a line; the objects already there are untouched, and a
// place that frees up can be taken again.
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "server_harness.h"
#include "server_status.h"

namespace dravel::e2e {
namespace {

using test_support::CallFailed;
using test_support::Client;
using test_support::ClientProcess;
using test_support::ServerOptions;
using test_support::ServerProcess;
using test_support::WaitForClientCount;
using test_support::WaitUntil;
using test_support::WorkDir;
using ::testing::HasSubstr;

TEST(MaxObjectsTest, CreateInstanceFailsPastTheLimitAndLeavesTheOthersAlone) {
  WorkDir work_dir;
  ServerProcess server(work_dir, ServerOptions{{"--max-objects", "2"}, true, {}});
  auto first = std::make_unique<ClientProcess>(server.ior());
  Client second(server);
  try {
    Client third(server);
    ADD_FAILURE() << "a third object was made";
  } catch (const CallFailed& failure) {
    EXPECT_EQ(failure.kind(), "NO_RESOURCES");
    EXPECT_FALSE(failure.completed());
  }
  EXPECT_THAT(server.Stderr(), HasSubstr(" event=refused reason=max-objects limit=2"));
  EXPECT_EQ(WaitForClientCount(server, 2), 2);
  EXPECT_EQ(first->Fetch("Provider1"), second.Fetch("Provider1").recs_out);

  // The first client leaves: its place is free again.
  EXPECT_EQ(first->Release(), 0);
  EXPECT_EQ(WaitForClientCount(server, 1), 1);
  Client fourth(server);
  EXPECT_GT(fourth.Fetch("Provider1").recs_out, 0);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace dravel::e2e
