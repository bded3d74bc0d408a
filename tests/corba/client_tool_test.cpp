// dravel-client against the test server, end to end.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

#include "server_fixture.h"

namespace dravel::corba_test {
namespace {

// Each test runs the client program as a process of its own against the fixture's server and
// judges it by exit code and output.
class ClientToolTest : public ServerTest {
 protected:
  RunResult Client(std::vector<std::string> args) {
    // The program's path has to come first, as argv[0]; args is a copy, so the caller's list is
    // untouched.
    args.insert(args.begin(), DRAVEL_CLIENT);
    return corba_test::Run(args);
  }
};

TEST_F(ClientToolTest, RunsCommandsInOrderOnOneObjectAndPrintsUtf8) {
  const RunResult result = Client({"--server", server_.url(), "providers", "--", "request", "Echo", "Привет, мир",
                                   "--", "fetch", "Data", "--raw", "--limit", "3", "--", "params", "Провайдер"});
  EXPECT_EQ(result.exit_code, 0);
  // The packet starts with a NUL, so the expected text needs its length: three bytes for --limit 3
  // and the line break, 4 in all.
  EXPECT_EQ(result.out, "Echo\nFail\nMeet\nSleep\nПривет, мир\n" + std::string("\x00\x01\x02\n", 4) + "Провайдер\n");
  // Four commands were run, but the server created a single object for them.
  EXPECT_EQ(server_.State().created, 1);
  // Waits instead of looking once, as the server may drop the object only some time after the
  // client has ended.
  EXPECT_TRUE(WaitUntil([&] { return server_.State().live() == 0; }));
}

TEST_F(ClientToolTest, ReadsTheServerFromAnIorFile) {
  const RunResult result = Client({"--server", server_.ior_file(), "request", "Echo", "x"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "x\n");
}

TEST_F(ClientToolTest, SavesAndAppliesPackets) {
  TempDir dir;
  const RunResult saved =
      Client({"--server", server_.url(), "fetch", "Data", "--raw", "--limit", "4", "--output", dir.File("packet")});
  EXPECT_EQ(saved.exit_code, 0);
  std::ifstream in(dir.File("packet"), std::ios::binary);
  // The saved file ends in a line break too: four bytes for --limit 4 and one more.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            std::string("\x00\x01\x02\x03\n", 5));
  // The test server answers with the packet it got and as many errors as allowed.
  const RunResult applied =
      Client({"--server", server_.url(), "apply", "Data", dir.File("packet"), "--max-errors", "2"});
  // Code 4 tells refused changes from a failed call. The limit of 2 errors given above comes back
  // as the two refusals in the last line.
  EXPECT_EQ(applied.exit_code, 4);
  EXPECT_THAT(applied.out, ::testing::HasSubstr("the error packet does not read"));
  EXPECT_THAT(applied.out, ::testing::EndsWith("Data: 2 changes refused, the others applied\n"));
}

TEST_F(ClientToolTest, ExitCodesTellFailuresApart) {
  // Code 1 stands for a wrong command line, such as no arguments, an unknown command or a request
  // without its text. Code 2 means the server could not be reached or its file not read, and 3
  // that a request failed on the server.
  EXPECT_EQ(Client({}).exit_code, 1);
  EXPECT_EQ(Client({"--server", server_.url(), "nosuchcommand"}).exit_code, 1);
  EXPECT_EQ(Client({"--server", server_.url(), "request", "Echo"}).exit_code, 1);
  EXPECT_EQ(Client({"--server", "corbaloc::1.2@127.0.0.1:1/DravelFactory", "providers"}).exit_code, 2);
  EXPECT_EQ(Client({"--server", "/nonexistent/factory.ior", "providers"}).exit_code, 2);
  // The first command runs, the failing one stops the rest.
  const RunResult failed = Client({"--server", server_.url(), "request", "Echo", "a", "--", "request", "Fail", "b",
                                   "--", "request", "Echo", "c"});
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_EQ(failed.out, "a\n");
}

TEST_F(ClientToolTest, TakesTheServerFromTheEnvironment) {
  // The child process inherits the environment, so the variable is set before the run. It is
  // removed right after, so that later tests in this process do not pick it up.
  setenv("DRAVEL_SERVER", server_.url().c_str(), 1);
  const RunResult result = Client({"request", "Echo", "env"});
  unsetenv("DRAVEL_SERVER");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "env\n");
}

}  // namespace
}  // namespace dravel::corba_test
