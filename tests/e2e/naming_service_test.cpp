// The server registers its factory in a naming service when the ORB has one
// configured, and a client finds it there by name.
#include <gmock/gmock.h>

#include "client_run.h"
#include "name_service.h"
#include "server_harness.h"

namespace dravel::e2e {
namespace {

using test_support::ServerOptions;
using test_support::ServerProcess;
using test_support::WorkDir;
using ::testing::HasSubstr;

TEST(NamingService, TheFactoryResolvesByItsName) {
  ASSERT_TRUE(NameService::Available()) << "omniNames is not installed (scripts/setup.sh installs it)";
  NameService names;
  WorkDir dir;
  ServerOptions options;
  options.extra_args = {"-ORBInitRef", "NameService=" + names.corbaloc()};
  ServerProcess server(dir, options);

  const ClientRun run = RunClient({"--server", names.corbaname("DravelFactory"), "providers"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(LinesOf(run.out).size(), 32u);

  // A restart on another port binds the name anew (rebind, not bind).
  ASSERT_EQ(server.Restart(), 0);
  const ClientRun again = RunClient({"--server", names.corbaname("DravelFactory"), "providers"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_THAT(server.Stderr(), ::testing::Not(HasSubstr("warning")));
}

TEST(NamingService, AnUnreachableOneCostsOnlyTheName) {
  WorkDir dir;
  // Port 1 on loopback: nothing listens there.
  ServerOptions options;
  options.extra_args = {"-ORBInitRef", "NameService=corbaloc::1.2@127.0.0.1:1/NameService"};
  ServerProcess server(dir, options);
  EXPECT_THAT(server.Stderr(),
              HasSubstr("Dravel5: warning: DravelFactory is not registered in the naming service: TRANSIENT"));
  const ClientRun run = RunClient({"--server", dir.File("Dravel5.ior").string(), "providers"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(LinesOf(run.out).size(), 32u);
}

TEST(NamingService, NoneConfiguredNoneTried) {
  WorkDir dir;
  ServerProcess server(dir);
  EXPECT_THAT(server.Stderr(), ::testing::Not(HasSubstr("naming service")));
}

}  // namespace
}  // namespace dravel::e2e
