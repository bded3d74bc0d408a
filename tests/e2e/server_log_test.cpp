// The server's log of calls (docs/OPERATIONS.md): one line per failed call by
// default, with the error's own text, while the client still gets no text;
// one per call at --log-level calls, none at quiet. Nothing a client sends
// can split a line or make one up, and no parameter value is written.
#include <gmock/gmock.h>

#include <regex>
#include <string>
#include <vector>

#include "corba/iiop_address.h"
#include "giop_wire.h"
#include "platform/text_lines.h"
#include "server_harness.h"

namespace dravel::e2e {
namespace {

using test_support::Client;
using test_support::FailsOnServer;
using test_support::ServerOptions;
using test_support::ServerProcess;
using test_support::WorkDir;
using ::testing::HasSubstr;
using ::testing::Not;

// The server's log lines of calls so far (the rest of its output left out).
std::vector<std::string> CallLines(const ServerProcess& server) {
  // Split at CR as well as LF: a client's CR must not start a line either.
  std::vector<std::string> lines;
  for (std::string& line : SplitLines(server.Stderr())) {
    if (line.find(" event=call ") != std::string::npos) lines.push_back(std::move(line));
  }
  return lines;
}

// The keys every line has, in order; the provider's and the error's values
// are checked by the tests.
const std::regex kCallLine(
    R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z event=call outcome=(ok|failed) client=127\.0\.0\.1:\d+ object=\d+ )"
    R"(operation=AS_\w+( provider=.*)? duration_ms=\d+\.\d{3}( error=(".*"|\S+))?)");

ServerOptions AtLevel(const char* level) { return ServerOptions{{"--log-level", level}, true, {}}; }

class ServerLogTest : public test_support::ServerTest {};

TEST_F(ServerLogTest, EachFailedCallIsOneLineWithTheErrorsText) {
  struct Case {
    const char* what;
    const char* provider;
    const char* sql;  // set first, when not null
    std::string error;
  };
  const Case cases[] = {
      {"a provider that does not exist", "Provider99", nullptr, R"(error="Provider not exported: Provider99")"},
      {"letter case counts", "provider1", nullptr, R"(error="Provider not exported: provider1")"},
      {"an SQL text the store cannot run", "Provider1", "SELEC * FROM S1",
       test_support::OnPostgres() ? R"(syntax error at or near \"SELEC\")" : R"(near \"SELEC\": syntax error")"},
      {"a declared field the query lacks", "ProviderFIN", "SELECT 1 AS X", "not found\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(server());
    if (c.sql != nullptr) client.Request(c.provider, c.sql);  // a success: no line
    const std::size_t before = CallLines(server()).size();
    EXPECT_TRUE(FailsOnServer([&] { client.Fetch(c.provider); }));  // the client gets no text, as before
    const std::vector<std::string> lines = CallLines(server());
    ASSERT_EQ(lines.size(), before + 1) << server().Stderr();
    const std::string& line = lines.back();
    EXPECT_TRUE(std::regex_match(line, kCallLine)) << line;
    EXPECT_THAT(line, HasSubstr(" outcome=failed "));
    EXPECT_THAT(line, HasSubstr(" operation=AS_GetRecords provider=" + std::string(c.provider) + " "));
    EXPECT_THAT(line, HasSubstr(c.error));
  }
}

TEST_F(ServerLogTest, NoParameterValueIsWritten) {
  Client client(server());
  EXPECT_TRUE(FailsOnServer([&] { client.Request("NoSuchProvider", "secret-value-4711"); }));
  EXPECT_TRUE(FailsOnServer([&] { client.Execute("NoSuchProvider", "UPDATE S1 SET NAIM = 'secret-value-4712'"); }));
  const std::vector<std::string> lines = CallLines(server());
  ASSERT_EQ(lines.size(), 2u) << server().Stderr();
  EXPECT_THAT(lines[0], HasSubstr(" operation=AS_DataRequest provider=NoSuchProvider "));
  EXPECT_THAT(lines[1], HasSubstr(" operation=AS_Execute provider=NoSuchProvider "));
  EXPECT_THAT(server().Stderr(), Not(HasSubstr("secret-value")));
}

TEST_F(ServerLogTest, WhatAClientSendsCannotSplitOrForgeALine) {
  const std::string forged = "2026-01-01T00:00:00.000Z event=call outcome=ok client=1.2.3.4:5 object=9";
  struct Case {
    std::string provider;
    const char* sql;
    std::string shown;  // the escaped text the line holds
  };
  const Case cases[] = {
      {"P\r\n" + forged, nullptr, R"(provider="P\r\n2026-01-01T00:00:00.000Z event=call outcome=ok)"},
      {"P\" error=\"none", nullptr, R"(provider="P\" error=\"none")"},
      {"P\x1b[2K\x7f\tz", nullptr, R"(provider="P\x1b[2K\x7f\tz")"},
      {"Provider1", "SELECT * FROM \"x\n2026-01-01T00:00:00.000Z event=call\"",
       test_support::OnPostgres() ? R"(relation \"x\r\n2026-01-01T)" : R"(no such table: x\r\n2026-01-01T)"},
  };
  Client client(server());
  for (const Case& c : cases) {
    if (c.sql != nullptr) client.Request(c.provider, c.sql);
    EXPECT_TRUE(FailsOnServer([&] { client.Fetch(c.provider); }));
  }
  const std::vector<std::string> lines = CallLines(server());
  ASSERT_EQ(lines.size(), std::size(cases)) << server().Stderr();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], kCallLine)) << lines[i];
    EXPECT_THAT(lines[i], HasSubstr(" outcome=failed ")) << lines[i];
    EXPECT_THAT(lines[i], HasSubstr(cases[i].shown)) << lines[i];
  }
  // Every line that starts with a timestamp is one of them.
  std::size_t stamped = 0;
  for (const std::string& line : SplitLines(server().Stderr())) stamped += line.starts_with("2026-01-01T") ? 1 : 0;
  EXPECT_EQ(stamped, 0u);
}

// A request whose parameters cannot be read fails before the operation runs:
// logged as well, with what stopped the reading.
TEST_F(ServerLogTest, ARequestThatCannotBeReadIsLoggedToo) {
  constexpr std::uint32_t kTkStruct = 15, kTkString = 18;
  test_support::Cdr struct_any;  // a struct TypeCode: refused by its kind before anything else is read
  struct_any.WString(u"Provider1").ULong(kTkStruct).ULong(0);
  test_support::Cdr cut_short;  // a string any whose value is missing
  cut_short.WString(u"Provider1").ULong(kTkString);
  struct Case {
    const char* what;
    test_support::Cdr body;
    const char* error;
  };
  const Case cases[] = {
      {"a value of a type with no variant form", struct_any, R"(error="Unsupported value type in a remote call: )"},
      {"a request that ends too soon", cut_short, "error=CORBA::MARSHAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(server());
    const std::optional<corba::IiopAddress> address = corba::FirstIiopAddress(client.object());
    ASSERT_TRUE(address);
    test_support::RawConnection connection(address->host, address->port);
    const std::size_t before = CallLines(server()).size();
    EXPECT_EQ(connection.Call(address->object_key, "AS_DataRequest", c.body.bytes()).reply_status, 2u);
    const std::vector<std::string> lines = CallLines(server());
    ASSERT_EQ(lines.size(), before + 1) << server().Stderr();
    EXPECT_TRUE(std::regex_match(lines.back(), kCallLine)) << lines.back();
    EXPECT_THAT(lines.back(), HasSubstr(" outcome=failed "));
    EXPECT_THAT(lines.back(), HasSubstr(" operation=AS_DataRequest provider=Provider1 "));
    EXPECT_THAT(lines.back(), HasSubstr(c.error));
  }
}

// A failed call serves as a barrier: calls of one object run one at a time,
// so the lines of the calls before it are written by the time it fails.
TEST(ServerLogLevels, QuietFailuresCalls) {
  struct Case {
    const char* level;
    std::vector<std::string> outcomes;  // of the lines, in order
  };
  const Case cases[] = {
      {"quiet", {}},
      {"failures", {"failed"}},
      {"calls", {"ok", "ok", "failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    WorkDir dir;
    ServerProcess server(dir, AtLevel(c.level));
    {
      Client client(server);
      client.Request("Provider1", "SELECT * FROM S1");
      client.Fetch("Provider1");
      EXPECT_TRUE(FailsOnServer([&] { client.Fetch("Provider99"); }));
    }
    const std::vector<std::string> lines = CallLines(server);
    ASSERT_EQ(lines.size(), c.outcomes.size()) << server.Stderr();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(std::regex_match(lines[i], kCallLine)) << lines[i];
      EXPECT_THAT(lines[i], HasSubstr(" outcome=" + c.outcomes[i] + " "));
    }
    if (std::string(c.level) == "calls") {
      EXPECT_THAT(lines[0], HasSubstr(" operation=AS_DataRequest provider=Provider1 duration_ms="));
      EXPECT_THAT(lines[1], HasSubstr(" operation=AS_GetRecords provider=Provider1 duration_ms="));
    }
    EXPECT_EQ(server.Stop(), 0);
  }
}

}  // namespace
}  // namespace dravel::e2e
