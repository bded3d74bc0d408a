// The HTTP endpoint of the real server (--http, docs/OPERATIONS.md): under a
// load of client processes with connections of their own, /metrics counts
// what they did and its live-objects gauge is ClientCount, /status lists
// exactly the live objects with their clients' addresses, and
// `dravel-client status` prints them. The endpoint is off unless asked for,
// and an address that is taken stops the start.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/client_errors.h"
#include "client/http_get.h"
#include "client_run.h"
#include "corba/iiop_address.h"
#include "platform/text_lines.h"
#include "process_sockets.h"
#include "server_harness.h"
#include "test_engine.h"
#include "server_status.h"

namespace dravel::e2e {
namespace {

using test_support::ClientProcess;
using test_support::ServerOptions;
using test_support::ServerProcess;
using test_support::WorkDir;
using ::testing::HasSubstr;

// Samples of one scrape by their series: "dravel_calls_total{operation=...,outcome=...}".
using Samples = std::map<std::string, double>;

// Group 1 is the series with its labels, group 2 the labels alone, group 3 the value: in
// 'a_total{x="y"} 3' they are 'a_total{x="y"}', '{x="y"}' and '3'.
const std::regex kSampleLine(R"(([a-zA-Z_:][a-zA-Z0-9_:]*(\{[^}]*\})?) (\S+))");

Samples ParseMetrics(const std::string& text) {
  Samples samples;
  for (const std::string& line : SplitLines(text)) {
    // The # lines carry help and type texts, not samples; a test that needs them has to look at
    // the raw text.
    if (line.empty() || line[0] == '#') continue;
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, kSampleLine)) << "not a sample line: " << line;
    // EXPECT_TRUE does not end the function, so a line that failed to match gets here with no
    // groups to read. A series that occurs twice keeps its last value.
    if (!match.empty()) samples[match[1]] = std::stod(match[3]);
  }
  return samples;
}

// The port of the server's endpoint, from the line it writes at start.
int EndpointPort(const ServerProcess& server) {
  static const std::regex kLine(R"(Dravel5: metrics and status on http://127\.0\.0\.1:(\d+)/)");
  std::smatch match;
  // The match holds iterators into this string, so the copy must live until match[1] has been
  // read.
  const std::string err = server.Stderr();
  if (!std::regex_search(err, match, kLine)) throw std::runtime_error("no endpoint line in:\n" + err);
  return std::stoi(match[1]);
}

// "127.0.0.1:PORT" of the client's connection to the server's ORB.
std::set<std::string> ConnectionsTo(pid_t client, int orb_port) {
  std::set<std::string> locals;
  for (const TcpSocket& socket : TcpSockets(client)) {
    // The remote end picks out the connections to the ORB and leaves out sockets to other ports.
    // The local end is what the server sees as the client's address.
    if (socket.remote == "127.0.0.1:" + std::to_string(orb_port)) locals.insert(socket.local);
  }
  return locals;
}

class MetricsEndpointTest : public test_support::ServerTest {
 protected:
  // Port 0 lets the system pick a free port, so servers running side by side do not collide. The
  // real port is then known from the server's stderr, where EndpointPort finds it.
  MetricsEndpointTest() : ServerTest(test_support::kDemoB0Rows, ServerOptions{{"--http", "127.0.0.1:0"}, true, {}}) {}

  metrics::HttpAddress endpoint() { return {"127.0.0.1", EndpointPort(server())}; }
  Samples Scrape() { return ParseMetrics(client::HttpGet(endpoint(), "/metrics")); }
  nlohmann::json Status() { return nlohmann::json::parse(client::HttpGet(endpoint(), "/status")); }

  // "ADDRESS:PORT" of each object /status lists.
  std::multiset<std::string> StatusClients() {
    // A multiset keeps duplicates, so an object listed twice makes the comparison with the
    // clients' connections fail instead of vanishing.
    std::multiset<std::string> clients;
    const nlohmann::json status = Status();
    for (const nlohmann::json& object : status.at("objects")) {
      clients.insert(object.at("client_address").get<std::string>() + ":" +
                     std::to_string(object.at("client_port").get<int>()));
    }
    return clients;
  }

  // Reads the clients' addresses from their sockets, independently of what the server reports. The
  // result equals StatusClients() when every client holds exactly one connection to the ORB; a
  // second one would add an entry with no object to match.
  std::multiset<std::string> ClientConnections(const std::vector<std::unique_ptr<ClientProcess>>& clients) {
    std::multiset<std::string> all;
    for (const auto& c : clients) {
      for (const std::string& local : ConnectionsTo(c->pid(), server().port())) all.insert(local);
    }
    return all;
  }
};

// These are keys into Samples, which holds each series just as the page spells it: label order and
// quotes must agree with the server's output to the character.
constexpr char kFetchesOk[] = R"(dravel_calls_total{operation="AS_GetRecords",outcome="ok"})";
constexpr char kFetchesFailed[] = R"(dravel_calls_total{operation="AS_GetRecords",outcome="failed"})";
constexpr char kRequestsOk[] = R"(dravel_calls_total{operation="AS_DataRequest",outcome="ok"})";
constexpr char kFetchCount[] = R"(dravel_call_duration_seconds_count{operation="AS_GetRecords"})";

TEST_F(MetricsEndpointTest, UnderLoadTheCountsMatchWhatTheClientsDid) {
  constexpr int kClients = 4;
  constexpr int kRounds = 5;
  std::vector<std::unique_ptr<ClientProcess>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<ClientProcess>(server().corbaloc()));
  // Taken once the clients have their objects, so the differences below leave out whatever calls
  // it took to set them up.
  const Samples before = Scrape();

  // Each client fetches all of Provider1 and sends a request, round after
  // round, while the endpoint is scraped: no counter ever goes down.
  std::vector<std::int32_t> rows(kClients, 0);
  // Each thread adds to its own element of rows, so no lock is needed; the elements are read after
  // the threads are joined.
  std::vector<std::thread> load;
  for (int i = 0; i < kClients; ++i) {
    load.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        rows[i] += clients[i]->Fetch("Provider1");
        clients[i]->Request("Provider1", "SELECT * FROM S1");
      }
    });
  }
  Samples last = before;
  for (int scrape = 0; scrape < 10; ++scrape) {
    const Samples now = Scrape();
    for (const auto& [series, value] : last) {
      // Counters and histogram buckets may only grow. Gauges such as dravel_server_objects may
      // fall and are passed over. at() also demands that a series once seen is still on the next
      // page.
      if (series.find("_total") != std::string::npos || series.find("_bucket") != std::string::npos) {
        EXPECT_GE(now.at(series), value) << series;
      }
    }
    last = now;
  }
  // The exact counts below need the load to be over: until the joins both rows and the server's
  // counters are still moving.
  for (std::thread& t : load) t.join();
  // One fetch that the server refuses, to move the failed counter by exactly one.
  EXPECT_THROW(clients[0]->Fetch("Provider99"), test_support::CallFailed);
  clients[1]->Request("ProviderS0", "702467" "10.0.0.99");  // a workstation check

  const Samples after = Scrape();
  const int calls = kClients * kRounds;
  // 4 clients times 5 rounds make 20 good fetches. The refused one counts as failed, and the
  // duration histogram takes in both outcomes, hence 21 there.
  EXPECT_EQ(after.at(kFetchesOk) - before.at(kFetchesOk), calls);
  EXPECT_EQ(after.at(kFetchesFailed) - before.at(kFetchesFailed), 1);
  EXPECT_EQ(after.at(kRequestsOk) - before.at(kRequestsOk), calls + 1);  // the check is one
  EXPECT_EQ(after.at(kFetchCount) - before.at(kFetchCount), calls + 1);
  std::int32_t all_rows = 0;
  for (std::int32_t n : rows) all_rows += n;
  EXPECT_GT(all_rows, 0);
  // The rows the server says it delivered must be the rows the clients counted: neither the
  // requests nor the refused fetch may add to them.
  EXPECT_EQ(after.at("dravel_delivered_rows_total") - before.at("dravel_delivered_rows_total"), all_rows);
  EXPECT_GT(after.at("dravel_delivered_bytes_total"), before.at("dravel_delivered_bytes_total"));
  // This is the total since the server started, not a difference, because the four objects were
  // made before the first scrape.
  EXPECT_GE(after.at("dravel_server_objects_created_total"), kClients);
  if (test_support::OnPostgres()) {
    // Borrowed from the pool for a call and given back at its end: the
    // clients, their rows all read, hold none between calls.
    EXPECT_EQ(after.at(R"(dravel_database_connections{alias="DB"})"), 0);
    EXPECT_EQ(after.at(R"(dravel_db_pool_in_use{alias="DB"})"), 0);
    EXPECT_GE(after.at(R"(dravel_db_pool_size{alias="DB"})"), 1);
  } else {
    // On the other store each client's object is expected to keep a connection of its own between
    // calls, so four clients show as four.
    EXPECT_EQ(after.at(R"(dravel_database_connections{alias="DB"})"), kClients);
  }
  constexpr char kRegistered[] = R"(dravel_workstation_checks_total{result="registered"})";
  constexpr char kNotRegistered[] = R"(dravel_workstation_checks_total{result="not_registered"})";
  // Which result the check gets depends on the database's rows, so the test asks that the two
  // counters together rise by one.
  EXPECT_EQ(after.at(kRegistered) + after.at(kNotRegistered) - before.at(kRegistered) - before.at(kNotRegistered), 1);

  // The gauge is ClientCount, and /status lists exactly the live objects,
  // each with its client's own connection.
  EXPECT_EQ(after.at("dravel_server_objects"), test_support::AskClientCount(server()));
  EXPECT_EQ(after.at("dravel_server_objects"), kClients);
  EXPECT_EQ(StatusClients(), ClientConnections(clients));

  // Two leave: their objects go from both pages.
  const double destroyed = after.at("dravel_server_objects_destroyed_total");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(clients[i]->Release(), 0);
  // The released clients must leave the vector too, since ClientConnections takes every client in
  // it for a live one.
  clients.erase(clients.begin(), clients.begin() + 2);
  // Waits for the count to settle before scraping; otherwise the gauge and the destroyed counter
  // might be read too early.
  EXPECT_EQ(test_support::WaitForClientCount(server(), kClients - 2), kClients - 2);
  const Samples left = Scrape();
  EXPECT_EQ(left.at("dravel_server_objects"), kClients - 2);
  EXPECT_EQ(left.at("dravel_server_objects_destroyed_total") - destroyed, 2);
  EXPECT_EQ(StatusClients(), ClientConnections(clients));
}

TEST_F(MetricsEndpointTest, StatusShowsEachObjectsCallsAndItsOpenQuery) {
  ClientProcess client(server().corbaloc());
  client.Fetch("Provider1", 1);  // stops after one row: the query stays open
  const nlohmann::json status = Status();
  ASSERT_EQ(status.at("objects").size(), 1u) << status.dump();
  const nlohmann::json& object = status.at("objects")[0];
  EXPECT_EQ(object.at("open_query_provider"), "Provider1");
  EXPECT_GE(object.at("calls").get<int>(), 1);
  EXPECT_TRUE(object.at("last_call_at").is_string());
  // regex_match covers the whole string: the time must have exactly three digits of milliseconds
  // and end in Z.
  EXPECT_TRUE(std::regex_match(object.at("created_at").get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
  EXPECT_FALSE(status.at("version").get<std::string>().empty());

  client.Fetch("Provider1");  // the rest: the query closes
  // The key has to stay in the object with a null value: at() would throw if it were left out.
  EXPECT_TRUE(Status().at("objects")[0].at("open_query_provider").is_null());
}

TEST_F(MetricsEndpointTest, EveryLineIsPrometheusTextAndOtherPathsAreNotFound) {
  // The raw text is kept beside the samples because ParseMetrics drops the # TYPE line that is
  // checked below.
  const std::string text = client::HttpGet(endpoint(), "/metrics");
  const Samples samples = ParseMetrics(text);  // fails on a line that is not a sample
  // The bare names are the keys here, so each of these must appear as a series without labels,
  // even when nothing has happened yet.
  for (const char* family : {"dravel_server_objects", "dravel_uptime_seconds", "dravel_database_busy_waits_total",
                             "dravel_archives_total", "dravel_restores_total", "dravel_rasp2_rebuilds_total"}) {
    EXPECT_EQ(samples.count(family), 1u) << family;
  }
  EXPECT_EQ(samples.at("dravel_server_objects_limit"), 4096);  // the default of --max-objects
  EXPECT_THAT(text, HasSubstr("# TYPE dravel_call_duration_seconds histogram"));
  // This test makes no AS_Execute call, yet its series must be there: a reader of the page sees a
  // zero and not a gap.
  EXPECT_EQ(samples.count(R"(dravel_call_duration_seconds_bucket{operation="AS_Execute",le="+Inf"})"), 1u);
  EXPECT_EQ(samples.count(R"(dravel_workstation_checks_total{result="not_registered"})"), 1u);
  EXPECT_THROW(client::HttpGet(endpoint(), "/"), client::CommandError);
  // A path that merely begins with /metrics must not be answered with the page.
  EXPECT_THROW(client::HttpGet(endpoint(), "/metrics/../etc"), client::CommandError);
}

TEST_F(MetricsEndpointTest, ClientStatusPrintsTheLiveObjects) {
  ClientProcess first(server().corbaloc());
  ClientProcess second(server().corbaloc());
  const std::string address = endpoint().Text();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
  };
  // The same address is given once as an option and once through the environment; both runs must
  // print the same two objects.
  const Case cases[] = {
      {"--http", {"status", "--http", address}, {}},
      {"DRAVEL_HTTP", {"status"}, {{"DRAVEL_HTTP", address}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClientRun run = RunClient(c.args, c.env);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::StartsWith("Dravel5 "));
    EXPECT_THAT(run.out, HasSubstr("OBJECT | CLIENT"));
    EXPECT_THAT(run.out, HasSubstr("(2 rows)"));
    // The addresses come from /status itself, so the command's table is checked against the page
    // it is made from.
    for (const std::string& client : StatusClients()) EXPECT_THAT(run.out, HasSubstr(client));
  }
}

TEST(MetricsEndpointOff, NoEndpointUnlessAskedFor) {
  WorkDir dir;
  ServerProcess server(dir);
  const int orb_port = server.port();
  // Looks at the server process's own sockets instead of trying ports: whatever listens must be
  // the ORB's address, so an endpoint on any other port would show up.
  for (const TcpSocket& socket : TcpSockets(server.pid())) {
    if (socket.listening) {
      EXPECT_EQ(socket.local, "127.0.0.1:" + std::to_string(orb_port));
    }
  }
  EXPECT_THAT(server.Stderr(), ::testing::Not(HasSubstr("http://")));
  EXPECT_EQ(server.Stop(), 0);
}

// Back-to-back calls find their connection's thread still polling for them
// when the server has a wait to spare (--request-spin), one count for each
// call's next read; with the wait off no read polls.
TEST(RequestSpinMetrics, BackToBackCallsAreCaughtUnlessTheWaitIsOff) {
  struct Case {
    const char* wait_us;
    bool polls;
  };
  for (const Case& c : {Case{"10000", true}, Case{"0", false}}) {
    SCOPED_TRACE(std::string("--request-spin ") + c.wait_us);
    WorkDir dir;
    ServerProcess server(dir, ServerOptions{{"--http", "127.0.0.1:0", "--request-spin", c.wait_us}, true, {}});
    test_support::Client client(server);
    constexpr int kCalls = 100;
    for (int i = 0; i < kCalls; ++i) client.Request("Provider1", "SELECT * FROM S1");
    const Samples samples = ParseMetrics(client::HttpGet({"127.0.0.1", EndpointPort(server)}, "/metrics"));
    double total = 0;
    for (const char* outcome : {"caught", "slept", "crowded", "skipped"}) {
      total += samples.at(std::string("dravel_request_spins_total{outcome=\"") + outcome + "\"}");
    }
    const double caught = samples.at(R"(dravel_request_spins_total{outcome="caught"})");
    if (c.polls) {
      EXPECT_GE(caught, 1);
      EXPECT_LE(total, kCalls);  // the reads after the calls, the last one perhaps still polling
    } else {
      EXPECT_EQ(total, 0);
    }
    EXPECT_EQ(server.Stop(), 0);
  }
}

// A socket bound to a port the system picks, held for the test: listening
// (the port is taken) or not (a connection to it is refused).
class BoundPort {
 public:
  explicit BoundPort(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    // Zeroing the structure leaves the port at 0, which makes bind pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The steps run from left to right and stop at the first failure: bind, then listen if it was
    // asked for, then getsockname, which overwrites address with the port that was picked.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || (listening && listen(fd_, 1) != 0) ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("cannot bind a port");
    }
    // The port is in network byte order and has to be turned round before it can be printed.
    port_ = ntohs(address.sin_port);
  }
  ~BoundPort() { close(fd_); }
  // A copy would close the same descriptor a second time, and could free the port while the test
  // still relies on it.
  BoundPort(const BoundPort&) = delete;
  BoundPort& operator=(const BoundPort&) = delete;
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_;
  int port_ = 0;
};

TEST(MetricsEndpointStart, AWrongOrTakenAddressStopsTheStart) {
  const BoundPort taken(true);
  const std::string taken_address = taken.address();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The cases cover a port in use, a host name where an IP address is needed, a missing host, a
  // port one above the highest, 65535, and an option without its value. The second also tries the
  // spelling with an equals sign.
  const Case cases[] = {
      {{"--http", taken_address}, "Cannot serve HTTP on " + taken_address + ": "},
      {{"--http=localhost:9100"}, "Cannot serve HTTP on localhost:9100: the host must be an IP address"},
      {{"--http", "9100"}, "'9100' is not an address of the form HOST:PORT"},
      {{"--http", "127.0.0.1:65536"}, "'127.0.0.1:65536' is not an address of the form HOST:PORT"},
      {{"--http"}, "--http needs an address: ADDRESS:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh directory for each case, so the check for Dravel5.ior cannot see a file from an
    // earlier start.
    WorkDir dir;
    try {
      // The constructor throws when the server exits during its start, and the exception's text
      // carries the exit code and the server's message. Getting past this line is therefore the
      // failure.
      ServerProcess server(dir, ServerOptions{c.args, true, {}});
      ADD_FAILURE() << "the server started";
    } catch (const std::runtime_error& failure) {
      EXPECT_THAT(failure.what(), HasSubstr("(exit code 1)"));
      EXPECT_THAT(failure.what(), HasSubstr(c.message));
    }
    EXPECT_FALSE(dir.Exists("Dravel5.ior")) << "the ORB must not start";
  }
}

TEST(ClientStatus, AnEndpointThatDoesNotAnswerIsExitCodeTwo) {
  // Bound but not listening: a connection is refused, and while the socket is held no other
  // process can take the port and answer.
  const BoundPort closed(false);
  const ClientRun run = RunClient({"status", "--http", closed.address()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_THAT(run.err, HasSubstr("status: cannot reach " + closed.address() + " (Connection refused)"));
  // With no endpoint named, the command ends with 1 and a hint on usage, which scripts can tell
  // from 2 for an endpoint that could not be reached.
  const ClientRun missing = RunClient({"status"}, {{"DRAVEL_HTTP", ""}});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_THAT(missing.err, HasSubstr("--http HOST:PORT, or DRAVEL_HTTP"));
}

}  // namespace
}  // namespace dravel::e2e
