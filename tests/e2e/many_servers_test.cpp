// Several real Dravel5 servers on one database (PostgreSQL, or the SQLite
// files of one host), and clients that find a live one (docs/SCALING.md):
// new clients spread over the servers through a real HAProxy, and each
// client's calls stay on the server that holds its object;
// a corbaloc with several addresses reaches the next server when the first
// is down; a server killed with SIGKILL in the middle of a load of calls
// takes only its own clients' objects with it, and they come back through
// the other server.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stop_token>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "balancer.h"
#include "child_process.h"
#include "client_run.h"
#include "many_servers.h"
#include "server_harness.h"
#include "server_status.h"
#include "temp_dir.h"

namespace dravel::e2e {
namespace {

using test_support::CallFailed;
using test_support::ClientProcess;
using test_support::ServerProcess;
using test_support::WorkDir;
using ::testing::AnyOf;
using ::testing::HasSubstr;

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_P(ManyServersTest, NewClientsSpreadOverTheServersAndEachStaysOnItsOwn) {
  auto balancer = std::make_unique<Balancer>(ports_);
  std::vector<std::unique_ptr<ClientProcess>> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<ClientProcess>(balancer->corbaloc()));

  std::array<int, kServers> on{};
  for (auto& client : clients) {
    // Calls of every kind, many of them: all on the one server holding the object.
    for (int round = 0; round < 5; ++round) {
      EXPECT_EQ(client->ProviderCount(), 32u);
      EXPECT_GT(client->Fetch("Provider1"), 0);
      client->Execute("Provider1");
    }
    const int index = ServerOf(*client);
    if (index >= 0) ++on[index];
  }
  EXPECT_EQ(on, (std::array<int, kServers>{2, 2}));
  // Each server's console counts the clients whose calls reach it, and only those.
  for (int i = 0; i < kServers; ++i) EXPECT_EQ(AskClientCount(server(i)), on[i]) << "server " << i;

  // The balancer carried only the calls to the factory: without it the
  // objects live on and serve.
  balancer.reset();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // for a release that should not come
  for (auto& client : clients) EXPECT_EQ(client->ProviderCount(), 32u);
  for (int i = 0; i < kServers; ++i) EXPECT_EQ(AskClientCount(server(i)), on[i]) << "server " << i;

  for (auto& client : clients) EXPECT_EQ(client->Release(), 0);
  for (int i = 0; i < kServers; ++i) EXPECT_EQ(WaitForClientCount(server(i), 0), 0) << "server " << i;
}

// dravel-client with a corbaloc of several addresses: the first address that
// answers serves; none answering is the usual "cannot reach".
TEST_P(ManyServersTest, AMultiAddressCorbalocReachesTheNextServerWhenTheFirstIsDown) {
  const std::string first_down = MultiAddressCorbaloc({ports_[0], ports_[1]});
  ASSERT_EQ(server(0).Stop(), 0);

  const ClientRun run = RunClient({"--server", first_down, "providers"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(LinesOf(run.out).size(), 32u);
  EXPECT_EQ(ClientProcess(first_down).ProviderCount(), 32u);

  ASSERT_EQ(server(1).Stop(), 0);
  const ClientRun none = RunClient({"--server", first_down, "providers"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_THAT(none.err, HasSubstr("cannot reach the server at " + first_down));
}

TEST_P(ManyServersTest, AServerKilledUnderLoadTakesOnlyItsOwnClients) {
  Balancer balancer(ports_);
  constexpr int kClients = 4;
  std::vector<std::unique_ptr<ClientProcess>> clients;
  std::array<int, kClients> on{};
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<ClientProcess>(balancer.corbaloc()));
    clients.back()->ProviderCount();
    on[i] = ServerOf(*clients.back());
  }
  ASSERT_EQ(std::count(on.begin(), on.end(), 0), 2);

  // Every client calls without pause until its first failure or the end
  // (jthreads: a failed assertion still stops and joins them).
  std::array<std::atomic<int>, kClients> calls{};
  std::array<std::optional<std::string>, kClients> failures;
  std::vector<std::jthread> load;
  for (int i = 0; i < kClients; ++i) {
    load.emplace_back([&, i](std::stop_token stop) {
      try {
        while (!stop.stop_requested()) {
          clients[i]->Fetch("Provider1");
          clients[i]->ProviderCount();
          ++calls[i];
        }
      } catch (const CallFailed& failure) {
        failures[i] = failure.kind();
      }
    });
  }
  // And a dravel-client run on the doomed server, held in the middle of its
  // commands: it waits for its output to be read.
  test_support::TempDir run_dir("dravel-run");
  test_support::ChildOptions held_options;
  held_options.stderr_file = run_dir.File("err");
  std::vector<std::string> commands = {DRAVEL_CLIENT, "--server", server(0).corbaloc()};
  for (int i = 0; i < 1000; ++i) commands.insert(commands.end(), {"providers", "--"});
  commands.pop_back();  // the last "--"
  test_support::ChildProcess held(commands, held_options);
  ASSERT_TRUE(held.ReadLine(test_support::kProcessPatience).has_value()) << FileText(run_dir.File("err"));

  ASSERT_TRUE(test_support::WaitUntil([&] {
    for (const auto& count : calls) if (count < 3) return false;
    return true;
  }));
  server(0).Kill();
  // Its next call fails, and it says so.
  held.ReadAll(test_support::kProcessPatience);
  EXPECT_EQ(held.Wait(test_support::kProcessPatience), 2);
  EXPECT_THAT(FileText(run_dir.File("err")), HasSubstr("dravel-client: providers: the server went away ("));
  // The survivor's clients go on calling after the loss.
  std::array<int, kClients> at_kill{};
  for (int i = 0; i < kClients; ++i) at_kill[i] = calls[i];
  EXPECT_TRUE(test_support::WaitUntil([&] {
    for (int i = 0; i < kClients; ++i) if (on[i] == 1 && calls[i] < at_kill[i] + 3) return false;
    return true;
  }));
  for (std::jthread& thread : load) thread.request_stop();
  for (std::jthread& thread : load) thread.join();

  for (int i = 0; i < kClients; ++i) {
    if (on[i] == 0) {
      // The killed server's clients: their calls fail as a lost connection does.
      ASSERT_TRUE(failures[i].has_value()) << "client " << i;
      EXPECT_THAT(*failures[i], AnyOf("COMM_FAILURE", "TRANSIENT")) << "client " << i;
    } else {
      EXPECT_FALSE(failures[i].has_value()) << "client " << i << ": " << failures[i].value_or("");
    }
  }

  // Their next run gets an object on the survivor: through the balancer, and
  // through a corbaloc that names the dead server first.
  std::vector<std::unique_ptr<ClientProcess>> again;
  again.push_back(std::make_unique<ClientProcess>(balancer.corbaloc()));
  again.push_back(std::make_unique<ClientProcess>(MultiAddressCorbaloc({ports_[0], ports_[1]})));
  for (auto& client : again) {
    EXPECT_GT(client->Fetch("Provider1"), 0);
    EXPECT_EQ(ServerOf(*client), 1);
  }
  const ClientRun run = RunClient({"--server", balancer.corbaloc(), "providers"});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  EXPECT_EQ(AskClientCount(server(1)), 4);
  for (auto& client : again) EXPECT_EQ(client->Release(), 0);
  // The survivor's count returns to its own clients.
  EXPECT_EQ(WaitForClientCount(server(1), 2), 2);
  for (int i = 0; i < kClients; ++i) {
    if (on[i] == 1) {
      EXPECT_EQ(clients[i]->Release(), 0);
    }
  }
  EXPECT_EQ(WaitForClientCount(server(1), 0), 0);
}

// Both stores: the demo in the test cluster (docs/SCALING.md, "The database
// side"), and the SQLite files of one working directory, which the servers of
// one host may share.
INSTANTIATE_TEST_SUITE_P(Stores, ManyServersTest, ::testing::Values(Store::kPostgres, Store::kSqliteFiles), StoreName);

}  // namespace
}  // namespace dravel::e2e
