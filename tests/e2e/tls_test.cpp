// TLS end to end (docs/SECURITY.md): the real server with real certificates
// made by openssl, driven by the real dravel-client. A TLS-only server
// refuses plain IIOP; a client with the right CA fetches and edits; every
// refusal names the check that failed; nothing readable crosses the wire.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "byte_relay.h"
#include "client/http_get.h"
#include "client_run.h"
#include "corba/iiop_address.h"
#include "giop_wire.h"
#include "platform/cp1251.h"
#include "server_harness.h"
#include "server_status.h"
#include "test_certificates.h"

namespace dravel::e2e {
namespace {

using test_support::ClientOrb;
using test_support::RawConnection;
using test_support::ServerOptions;
using test_support::ServerProcess;
using test_support::WorkDir;
using ::testing::HasSubstr;
using ::testing::Not;

const std::vector<std::string> kTlsOnly = {"-ORBendPoint", "giop:ssl:127.0.0.1:0"};

class TlsTest : public ::testing::Test {
 protected:
  // A TLS-only server with the server certificate `cert` and `extra` options.
  ServerOptions TlsServer(const std::vector<std::string>& extra = {}, const std::string& cert = "server") {
    ServerOptions options;
    options.endpoint = kTlsOnly;
    options.extra_args = {"--tls-cert", certs_.File(cert + ".pem"), "--tls-key", certs_.File(cert + ".key"),
                          "--no-plain"};
    options.extra_args.insert(options.extra_args.end(), extra.begin(), extra.end());
    return options;
  }

  // dravel-client against the server's IOR file, with these TLS files
  // (names in the certificates' directory; "" leaves one out).
  ClientRun Client(const std::string& ca, const std::string& cert, const std::vector<std::string>& command) {
    std::vector<std::string> args = {"--server", work_dir_.File("Dravel5.ior").string()};
    if (!ca.empty()) args.insert(args.end(), {"--tls-ca", certs_.File(ca)});
    if (!cert.empty()) {
      args.insert(args.end(), {"--tls-cert", certs_.File(cert + ".pem"), "--tls-key", certs_.File(cert + ".key")});
    }
    args.insert(args.end(), command.begin(), command.end());
    return RunClient(args);
  }

  // What a relay between the client and the server saw of one client run.
  struct Relayed {
    ClientRun run;
    std::string seen;  // every byte, both ways
    int connections = 0;
  };

  // Runs dravel-client with `command` against a server, TLS-only (with the
  // right CA on the client's side) or plain, whose IOR names a relay's port,
  // so that every connection goes through the relay.
  Relayed RelayedRun(bool tls, const std::vector<std::string>& command) {
    const int server_port = FreeLoopbackPort();
    ByteRelay relay(server_port);
    ServerOptions options = tls ? TlsServer() : ServerOptions();
    const std::string scheme = tls ? "giop:ssl:127.0.0.1:" : "giop:tcp:127.0.0.1:";
    options.endpoint = {"-ORBendPoint", scheme + std::to_string(server_port), "-ORBendPointPublish",
                        scheme + std::to_string(relay.port())};
    ServerProcess server(work_dir_, options);
    Relayed relayed{Client(tls ? "ca.pem" : "", "", command), "", 0};
    EXPECT_EQ(server.Stop(), 0);
    relayed.seen = relay.Seen();
    relayed.connections = relay.Connections();
    return relayed;
  }

  // The TLS port the server's IOR names.
  static int TlsPort(const ServerProcess& server) {
    CORBA::Object_var object = ClientOrb()->string_to_object(server.ior().c_str());
    return corba::FirstTlsAddress(object).value().port;
  }

  TestCertificates certs_;
  WorkDir work_dir_;
};

TEST_F(TlsTest, ATlsOnlyServerServesAClientWithTheRightCaAndNoPlainOne) {
  ServerProcess server(work_dir_, TlsServer());
  CORBA::Object_var factory = ClientOrb()->string_to_object(server.ior().c_str());
  EXPECT_EQ(corba::FirstIiopAddress(factory).value().port, 0) << "no plain endpoint in the IOR";

  // Fetches and edits over TLS, from the IOR file and from the documented corbaloc.
  const ClientRun edit = Client("ca.pem", "",
                                {"insert", "Provider1", "--set", "P0=77", "--set", "NAIM=Тест", "--", "fetch",
                                 "Provider1"});
  ASSERT_EQ(edit.exit_code, 0) << edit.err;
  EXPECT_THAT(edit.out, HasSubstr("Тест"));
  EXPECT_EQ(work_dir_.SqlValue("DB", "SELECT NAIM FROM S1 WHERE P0 = 77"), "Тест");
  const std::string corbaloc = "corbaloc:ssliop:1.2@127.0.0.1:" + std::to_string(TlsPort(server)) + "/DravelFactory";
  const ClientRun by_corbaloc = RunClient({"--server", corbaloc, "--tls-ca", certs_.File("ca.pem"), "providers"});
  EXPECT_EQ(by_corbaloc.exit_code, 0) << by_corbaloc.err;
  EXPECT_THAT(by_corbaloc.out, HasSubstr("Provider1"));

  // Plain IIOP on the TLS port gets no GIOP answer.
  RawConnection raw("127.0.0.1", TlsPort(server));
  ASSERT_TRUE(raw.Send(test_support::LocateRequestMessage(1, "DravelFactory")));
  EXPECT_FALSE(raw.Receive(std::chrono::seconds(10)).has_value());

  // A client without a CA is told that the server takes TLS only.
  const ClientRun plain = Client("", "", {"providers"});
  EXPECT_EQ(plain.exit_code, 2);
  EXPECT_THAT(plain.err, HasSubstr("the server accepts TLS connections only"));
  // The objects of TLS clients end with their connections, as plain ones do.
  EXPECT_EQ(test_support::WaitForClientCount(server, 0), 0);
  EXPECT_EQ(server.Stop(), 0);
}

// Exit code 2 and the check that failed, never a bare TRANSIENT.
TEST_F(TlsTest, EachRefusedHandshakeNamesItsCheck) {
  struct Case {
    const char* what;
    const char* server_cert;
    const char* ca;           // the client's
    const char* client_cert;  // "" for none
    const char* message;
  };
  const Case cases[] = {
      {"the server's certificate from another CA", "server", "other/ca.pem", "client",
       "certificate verify failed: unable to get local issuer certificate"},
      {"an expired server certificate", "expired", "ca.pem", "client", "certificate verify failed: certificate has expired"},
      // The same CA signs clients: a client's certificate must not pass for a server's.
      {"a client's certificate on the server", "client", "ca.pem", "client",
       "certificate verify failed: unsuitable certificate purpose"},
      {"no client certificate", "server", "ca.pem", "", "the server requires a client certificate"},
      {"a client certificate from another CA", "server", "ca.pem", "other/client",
       "the server refused the client certificate: unknown CA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerProcess server(work_dir_, TlsServer({"--tls-ca", certs_.File("ca.pem"), "--require-client-cert"},
                                              c.server_cert));
    const ClientRun run = Client(c.ca, c.client_cert, {"providers"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, Not(HasSubstr("TRANSIENT")));
    if (std::string(c.server_cert) == "server") {  // the right client still gets in
      const ClientRun right = Client("ca.pem", "client", {"providers"});
      EXPECT_EQ(right.exit_code, 0) << right.err;
    }
    EXPECT_EQ(server.Stop(), 0);
  }
}

// A key that others may read stops the start, as PostgreSQL's does; a key
// with a passphrase is opened only from the password file.
TEST_F(TlsTest, TheKeyFileIsCheckedBeforeTheServerStarts) {
  struct Case {
    const char* what;
    mode_t mode;
    std::vector<std::string> args;  // besides --tls-cert
    const char* message;            // nullptr: the server starts
  };
  const std::string key = certs_.File("server.key");
  const std::string locked = certs_.File("locked.key");
  const Case cases[] = {
      {"group may read", 0640, {"--tls-key", key}, "has group or world access"},
      {"others may read", 0604, {"--tls-key", key}, "its permissions must be u=rw (0600) or less"},
      {"owner only", 0600, {"--tls-key", key}, nullptr},
      {"a passphrase without its file", 0600, {"--tls-key", locked}, "needs --tls-key-password-file"},
      {"a passphrase on the command line", 0600, {"--tls-key", locked, "--tls-key-password", "x"},
       "never taken from the command line"},
      {"the passphrase from its file", 0600,
       {"--tls-key", locked, "--tls-key-password-file", certs_.File("locked.pass")}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chmod(key.c_str(), c.mode);
    ServerOptions options;
    options.endpoint = kTlsOnly;
    options.extra_args = {"--tls-cert", certs_.File("server.pem"), "--no-plain"};
    options.extra_args.insert(options.extra_args.end(), c.args.begin(), c.args.end());
    if (c.message == nullptr) {
      ServerProcess server(work_dir_, options);
      EXPECT_EQ(Client("ca.pem", "", {"providers"}).exit_code, 0);
      EXPECT_EQ(server.Stop(), 0);
      continue;
    }
    try {
      ServerProcess server(work_dir_, options);
      ADD_FAILURE() << "the server started";
    } catch (const std::runtime_error& failure) {
      EXPECT_THAT(failure.what(), HasSubstr("(exit code 1)"));
      EXPECT_THAT(failure.what(), HasSubstr(c.message));
    }
  }
}

// Someone on the wire between client and server sees neither the packets'
// markup nor the rows' texts; over plain IIOP the same relay sees both.
TEST_F(TlsTest, NothingReadableCrossesTheWire) {
  const std::string naim = work_dir_.SqlValue("DB", "SELECT NAIM FROM S1 ORDER BY P0 LIMIT 1");  // Cyrillic, UTF-8
  ASSERT_NE(naim.find('\xd0'), std::string::npos) << naim;
  struct Case {
    bool tls;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.tls ? "TLS" : "plain");
    const Relayed relayed = RelayedRun(c.tls, {"fetch", "Provider1"});
    ASSERT_EQ(relayed.run.exit_code, 0) << relayed.run.err;
    ASSERT_THAT(relayed.run.out, HasSubstr(naim));
    const std::string& seen = relayed.seen;
    ASSERT_FALSE(seen.empty());
    const bool readable = seen.find("DATAPACKET") != std::string::npos ||
                          seen.find(Utf8ToCp1251(naim)) != std::string::npos ||
                          seen.find(naim) != std::string::npos;
    EXPECT_EQ(readable, !c.tls);
  }
}

// A fetch in packets asks for the next packet while it writes the last, on a
// thread of its own: over TLS that must not cost a connection (and a
// handshake) of its own; the whole fetch, the object's creation included,
// goes over one connection, as over plain TCP.
TEST_F(TlsTest, AFetchInPacketsTakesOneConnection) {
  struct Case {
    bool tls;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.tls ? "TLS" : "plain");
    const Relayed relayed = RelayedRun(c.tls, {"fetch", "Provider1", "--packet", "1", "--csv"});
    ASSERT_EQ(relayed.run.exit_code, 0) << relayed.run.err;
    const std::string& out = relayed.run.out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 4) << out;  // the header and S1's rows
    EXPECT_EQ(relayed.connections, 1);
  }
}

// Over TLS as over plain TCP, back-to-back calls find their connection's
// thread still polling for them (the poll peeks under OpenSSL's reads), and
// every call still gets its answer.
TEST_F(TlsTest, BackToBackCallsOverTlsAreCaughtByTheWaitForTheNextRequest) {
  ServerProcess server(work_dir_, TlsServer({"--http", "127.0.0.1:0", "--request-spin", "10000"}));
  std::vector<std::string> command;
  constexpr int kFetches = 20;
  for (int i = 0; i < kFetches; ++i) {
    if (i > 0) command.push_back("--");
    command.insert(command.end(), {"fetch", "Provider1", "--csv", "--limit", "2"});
  }
  const ClientRun one = Client("ca.pem", "", {"fetch", "Provider1", "--csv", "--limit", "2"});
  ASSERT_EQ(one.exit_code, 0) << one.err;
  const ClientRun run = Client("ca.pem", "", command);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string all;
  for (int i = 0; i < kFetches; ++i) all += one.out;
  EXPECT_EQ(run.out, all);

  std::smatch port;
  const std::string err = server.Stderr();
  ASSERT_TRUE(std::regex_search(err, port, std::regex(R"(metrics and status on http://127\.0\.0\.1:(\d+)/)"))) << err;
  const std::string metrics = client::HttpGet({"127.0.0.1", std::stoi(port[1])}, "/metrics");
  std::smatch caught;
  ASSERT_TRUE(std::regex_search(metrics, caught, std::regex(R"(dravel_request_spins_total\{outcome="caught"\} (\S+))")))
      << metrics;
  EXPECT_GE(std::stod(caught[1]), 1);
  EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace dravel::e2e
