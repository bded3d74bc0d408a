// The server's security options as the ORB gets them: the transport rules
// omniORB applies at the connection, the TLS settings, the object limit, and
// the messages that stop a start.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "corba/transport_rules.h"
#include "host/security_options.h"
#include "option_args.h"

namespace dravel {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using option_tests::Args;
using option_tests::RefusalOf;

// Runs the options through both steps, parsing and then rule building, so a case checks the final
// rule text. An Error from either step is not caught here and fails the calling test.
std::vector<std::string> RulesOf(const std::vector<std::string>& options) {
  return corba::ServerTransportRules(SecurityOptions(Args(options)));
}

TEST(SecurityOptionsTest, AddressRulesBecomeServerTransportRulesInOrder) {
  const std::vector<std::string> tls = {"--tls-cert", "s.pem"};
  struct Case {
    std::vector<std::string> options;
    // The rules expected, in order: omniORB acts on the first rule that matches an address, so the
    // catch-all "*" has to stay last.
    std::vector<std::string> rules;
  };
  const Case cases[] = {
      {{}, {}},
      {{"--allow", "192.168.10.7"}, {"192.168.10.7/255.255.255.255 tcp,ssl", "* none"}},
      {{"--allow=192.168.10.77/24", "--allow", "10.1.0.0/255.255.0.0"},
       {"192.168.10.0/255.255.255.0 tcp,ssl", "10.1.0.0/255.255.0.0 tcp,ssl", "* none"}},
      {{"--allow", "0.0.0.0/0"}, {"0.0.0.0/0.0.0.0 tcp,ssl", "* none"}},
      // The lab in clear, everyone else over TLS.
      {{"--tls-cert", "s.pem", "--allow-plain", "10.0.5.0/24"}, {"10.0.5.0/255.255.255.0 tcp,ssl", "* ssl"}},
      // The lab in clear, the campus over TLS, nobody else.
      {{"--tls-cert", "s.pem", "--allow-plain", "10.0.5.0/24", "--allow", "10.0.0.0/16"},
       {"10.0.5.0/255.255.255.0 tcp,ssl", "10.0.0.0/255.255.0.0 ssl", "* none"}},
      {{"--tls-cert", "s.pem", "--no-plain"}, {"* ssl"}},
      {{"--tls-cert", "s.pem", "--no-plain", "--allow", "10.0.0.0/8"}, {"10.0.0.0/255.0.0.0 ssl", "* none"}},
      // The value of an ORB option is the ORB's.
      {{"-ORBtraceFile", "--allow", "--allow", "127.0.0.1"}, {"127.0.0.1/255.255.255.255 tcp,ssl", "* none"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // ElementsAreArray compares count and order too, so a missing, extra or swapped rule fails the
    // case.
    EXPECT_THAT(RulesOf(c.options), ElementsAreArray(c.rules));
  }
}

TEST(SecurityOptionsTest, TlsSettingsAndTheObjectLimit) {
  // An option that has nothing to do with security is passed over without an error and leaves the
  // defaults in place.
  const corba::ServerSecurity none = SecurityOptions(Args({"--log-level", "calls"}));
  EXPECT_FALSE(none.tls.has_value());
  EXPECT_FALSE(none.no_plain);
  EXPECT_EQ(none.max_objects, 4096);  // the service unit's LimitNOFILE agrees

  const corba::ServerSecurity tls = SecurityOptions(Args({"--tls-cert=s.pem", "--tls-key", "s.key", "--tls-ca", "ca.pem",
                                                          "--require-client-cert", "--tls-port", "7443",
                                                          "--tls-key-password-file", "pass", "--max-objects", "50"}));
  // Has to be an ASSERT: the lines below dereference the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(tls.tls.has_value());
  EXPECT_EQ(tls.tls->cert_file, "s.pem");
  EXPECT_EQ(tls.tls->key_file, "s.key");
  EXPECT_EQ(tls.tls->ca_file, "ca.pem");
  EXPECT_EQ(tls.tls->key_password_file, "pass");
  EXPECT_EQ(tls.tls->port, 7443);
  EXPECT_TRUE(tls.tls->require_client_cert);
  EXPECT_EQ(tls.max_objects, 50);
  // A certificate alone is enough to turn TLS on, and the port then takes its default.
  EXPECT_EQ(SecurityOptions(Args({"--tls-cert", "s.pem"})).tls->port, 5906);
}

TEST(SecurityOptionsTest, WrongOptionsStopTheStartWithAMessage) {
  struct Case {
    std::vector<std::string> options;
    const char* message;
  };
  const Case cases[] = {
      {{"--allow"}, "--allow needs a value"},
      {{"--allow", "campus"}, "--allow takes an IPv4 address with an optional mask"},
      {{"--allow", "10.0.0.0/33"}, "not '10.0.0.0/33'"},
      {{"--allow-plain", "10.0.0.0/255.0.255.0"}, "--allow-plain takes an IPv4 address"},
      {{"--allow-plain", "10.0.0.0/8"}, "--allow-plain keeps plain TCP to some addresses"},
      {{"--no-plain"}, "--no-plain needs TLS"},
      {{"--tls-key", "s.key"}, "TLS needs the server's certificate"},
      {{"--tls-cert", "s.pem", "--require-client-cert"}, "--require-client-cert needs the CA"},
      {{"--tls-cert", "s.pem", "--tls-port", "70000"}, "--tls-port takes a number from 0 to 65535"},
      {{"--max-objects", "0"}, "--max-objects takes a number from 1"},
      {{"--max-objects", "many"}, "not 'many'"},
      {{"--tls-key-password", "secret"}, "never taken from the command line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    // RefusalOf returns "" for options that are accepted, and "" contains none of these messages,
    // so a missing refusal fails as well as a wrong text.
    EXPECT_THAT(RefusalOf([&] { SecurityOptions(Args(c.options)); }), HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace dravel
