// Who may connect (docs/SECURITY.md): --allow and --allow-plain become
// omniORB's server transport rules, so a refused address loses its
// connection before any request is read, gets no server object and is not
// counted. 127.0.0.2 stands for another host on loopback.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "client_run.h"
#include "corba/iiop_address.h"
#include "giop_wire.h"
#include "server_harness.h"
#include "server_status.h"
#include "test_certificates.h"

namespace dravel::e2e {
namespace {

using test_support::AskClientCount;
using test_support::ClientOrb;
using test_support::RawConnection;
using test_support::ServerOptions;
using test_support::ServerProcess;
using test_support::WaitForClientCount;
using test_support::WorkDir;

// The server's plain and TLS ports, from its IOR (0 where it has none).
struct Ports {
  int plain = 0, tls = 0;
};

Ports PortsOf(const ServerProcess& server) {
  CORBA::Object_var object = ClientOrb()->string_to_object(server.ior().c_str());
  Ports ports;
  if (auto plain = corba::FirstIiopAddress(object)) ports.plain = plain->port;
  if (auto tls = corba::FirstTlsAddress(object)) ports.tls = tls->port;
  return ports;
}

// Whether the factory answers a LocateRequest sent over plain IIOP from `source`.
bool AnswersPlainFrom(const std::string& source, int port) {
  RawConnection raw("127.0.0.1", port, source);
  if (!raw.Send(test_support::LocateRequestMessage(1, "DravelFactory"))) return false;
  return raw.Receive(test_support::kProcessPatience).has_value();
}

class AddressRulesTest : public ::testing::Test {
 protected:
  WorkDir work_dir_;
};

TEST_F(AddressRulesTest, OnlyAllowedAddressesConnect) {
  struct Case {
    std::vector<std::string> rules;
    bool serves_1, serves_2;  // 127.0.0.1, 127.0.0.2
  };
  const Case cases[] = {
      {{}, true, true},
      {{"--allow", "127.0.0.1"}, true, false},
      {{"--allow", "127.0.0.2/32"}, false, true},
      {{"--allow=127.0.0.0/30"}, true, true},
      {{"--allow", "127.0.0.0/255.255.255.254"}, true, false},
      {{"--allow", "10.0.0.0/8", "--allow", "127.0.0.2"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.rules));
    ServerProcess server(work_dir_, ServerOptions{c.rules, true, {}});
    const int port = PortsOf(server).plain;
    EXPECT_EQ(AnswersPlainFrom("127.0.0.1", port), c.serves_1);
    EXPECT_EQ(AnswersPlainFrom("127.0.0.2", port), c.serves_2);
    EXPECT_EQ(server.Stop(), 0);
  }
}

TEST_F(AddressRulesTest, ARefusedClientGetsNoObjectAndIsNotCounted) {
  ServerProcess server(work_dir_, ServerOptions{{"--allow", "127.0.0.2"}, true, {}});
  const ClientRun refused = RunClient({"--server", server.ior(), "providers"});
  EXPECT_EQ(refused.exit_code, 2) << refused.err;
  EXPECT_EQ(AskClientCount(server), 0);
  EXPECT_EQ(server.Stop(), 0);
}

// The lab subnet in clear, the rest of the campus over TLS.
TEST_F(AddressRulesTest, AllowPlainKeepsPlainTcpToItsRangeAndTlsForTheRest) {
  TestCertificates certs;
  ServerOptions options;
  options.endpoint = {"-ORBendPoint", "giop:tcp:127.0.0.1:0", "-ORBendPoint", "giop:ssl:127.0.0.1:0"};
  options.extra_args = {"--tls-cert", certs.File("server.pem"), "--tls-key", certs.File("server.key"),
                        "--allow-plain", "127.0.0.2"};
  ServerProcess server(work_dir_, options);
  const Ports ports = PortsOf(server);
  EXPECT_TRUE(AnswersPlainFrom("127.0.0.2", ports.plain));
  EXPECT_FALSE(AnswersPlainFrom("127.0.0.1", ports.plain));
  const ClientRun plain = RunClient({"--server", server.ior(), "providers"});
  EXPECT_EQ(plain.exit_code, 2);
  const ClientRun tls = RunClient({"--server", server.ior(), "--tls-ca", certs.File("ca.pem"), "providers"});
  EXPECT_EQ(tls.exit_code, 0) << tls.err;
  EXPECT_EQ(WaitForClientCount(server, 0), 0);  // the TLS client has left
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace dravel::e2e
