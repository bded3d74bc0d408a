// How dravel-client ends when the server cannot be reached, when a call
// fails on it, and when it refuses edits: exit code and message.
#include <gmock/gmock.h>

#include "client_run.h"
#include "platform/cp1251.h"
#include "server_harness.h"

namespace dravel::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(ClientFailures, UnreachableServerIsExitCode2) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    const char* message;
  };
  const Case cases[] = {
      {{"--server", "corbaloc::1.2@127.0.0.1:1/DravelFactory", "providers"}, {}, "cannot reach the server"},
      {{"providers"}, {{"DRAVEL_SERVER", "corbaloc::1.2@127.0.0.1:1/DravelFactory"}}, "cannot reach the server"},
      {{"--server", "/nonexistent/Dravel5.ior", "providers"}, {}, "cannot read the IOR file"},
      {{"--server", "corbaloc::garbage", "providers"}, {}, "cannot reach the server"},
  };
  for (const Case& c : cases) {
    const ClientRun run = RunClient(c.args, c.env);
    EXPECT_EQ(run.exit_code, 2) << c.args[0];
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
}

// A server that has stopped leaves its IOR file behind: the message names
// the file and the address in it, not the IOR's hundreds of hex digits.
TEST(ClientFailures, AStaleIorFileIsNamedWithItsAddress) {
  test_support::WorkDir dir;
  test_support::ServerProcess server(dir);
  const std::string port = server.corbaloc().substr(server.corbaloc().rfind(':') + 1);
  const std::string address = "127.0.0.1:" + port.substr(0, port.find('/'));
  ASSERT_EQ(server.Stop(), 0);
  const std::string file = dir.File("Dravel5.ior").string();
  const ClientRun run = RunClient({"--server", file, "providers"});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_THAT(run.err, HasSubstr("cannot reach the server at " + address + ", named in the file " + file + " ("));
  EXPECT_THAT(run.err, Not(HasSubstr("IOR:")));
}

TEST(ClientFailures, UsageIsExitCode1AndRunsNothing) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"nosuch"}, {"archive", "0"}}) {
    const ClientRun run = RunClient(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(run.err.empty());
  }
  // A mistake in one command points to that command's help.
  const ClientRun option = RunClient({"fetch", "Provider1", "--bogus"});
  EXPECT_EQ(option.exit_code, 1);
  EXPECT_EQ(option.err, "dravel-client: fetch has no option --bogus\n(dravel-client fetch --help describes the command)\n");
  const ClientRun help = RunClient({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, HasSubstr("Exit codes"));
}

class ClientFailuresOnServer : public test_support::ServerTest {
 protected:
  ClientRun Client(const std::vector<std::string>& args) {
    return RunClient(args, {{"DRAVEL_SERVER", work_dir().File("Dravel5.ior").string()}});
  }
};

TEST_F(ClientFailuresOnServer, AFailedCallIsExitCode3AndEndsTheRun) {
  const ClientRun run = Client({"providers", "--", "fetch", "NoSuchProvider", "--", "providers"});
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(LinesOf(run.out).size(), 32u);  // the first command ran, the last did not
  EXPECT_THAT(run.err, HasSubstr("fetch: no provider named NoSuchProvider\n"));

  // A query that cannot run: the server tells nothing more, its log does.
  const ClientRun bad = Client({"sql", "Provider1", "SELECT * FROM NoSuchTable", "--", "fetch", "Provider1"});
  EXPECT_EQ(bad.exit_code, 3);
  EXPECT_THAT(bad.err, HasSubstr("fetch: the call failed on the server (UNKNOWN (minor 0x8000ffff, completed yes)); "
                                 "the server sends no reason, but its log has it\n"));
}

// The server sends no reason, so the client looks the provider name up itself.
TEST_F(ClientFailuresOnServer, AnUnknownProviderIsNamedWithTheNearestOne) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"fetch", "Provider99"}, "dravel-client: fetch: no provider named Provider99 (did you mean Provider9?)\n"},
      {{"fetch", "provider1"}, "dravel-client: fetch: no provider named provider1 (did you mean Provider1?)\n"},
      {{"sql", "ProviderFN", "SELECT 1"},
       "dravel-client: sql: no provider named ProviderFN (did you mean ProviderFIN?)\n"},
      {{"params", "Nothing"}, "dravel-client: params: no provider named Nothing\n"},
      // A provider that exists: the reason is elsewhere.
      {{"sql", "Provider1", "SELEC", "--", "fetch", "Provider1"},
       "dravel-client: fetch: the call failed on the server"},
  };
  for (const Case& c : cases) {
    const ClientRun run = Client(c.args);
    EXPECT_EQ(run.exit_code, 3) << c.args[1];
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
}

TEST_F(ClientFailuresOnServer, RefusedEditsAreExitCode4WithTheServersMessages) {
  // Two rows alike in every column: a change of one of them finds both.
  work_dir().Sql("DB", "INSERT INTO S1 (P0, NAIM, SOKR) VALUES (9, 'Двойник', 'Д'), (9, 'Двойник', 'Д')");
  const ClientRun run = Client({"update", "Provider1", "--where", "P0=9", "--set", "SOKR=Х", "--all"});
  EXPECT_EQ(run.exit_code, 4);
  const auto lines = LinesOf(run.out);
  // The first refusal undoes everything and ends the applying (--max-errors 0).
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0], "refused: change 1 (" + AsStoreNames("P0=9, NAIM=") + "Двойник, " + AsStoreNames("SOKR=") +
                         "Д): Update affected more than 1 record.");
  EXPECT_EQ(lines[1], "Provider1: nothing applied (1 of 2 changes refused; all undone)");
  EXPECT_THAT(run.err, HasSubstr("update: 1 change refused"));
  EXPECT_EQ(work_dir().Count("DB", "S1 WHERE SOKR = 'Д'"), 2);  // all undone

  // Keeping what applies: both are refused, the row of P0=1 changes.
  const ClientRun kept = Client({"sql", "Provider1", "SELECT * FROM S1 WHERE P0 IN (1, 9)", "--", "update",
                                 "Provider1", "--set", "SOKR=Х", "--all", "--max-errors", "-1"});
  EXPECT_EQ(kept.exit_code, 4);
  EXPECT_THAT(kept.out, HasSubstr("Provider1: 2 of 3 changes refused, the others applied"));
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT SOKR FROM S1 WHERE P0 = 1"), "Х");
}

}  // namespace
}  // namespace dravel::e2e
