// Workstation announcements on ProviderS0 over the real server: the line the
// connection log List.txt gets, its start-over at 100 lines, failures, and
// many clients checking at once.
#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/cp1251.h"
#include "platform/text_lines.h"
#include "day_span.h"
#include "server_harness.h"

namespace dravel::test_support {
namespace {

const std::string kNotRegistered = W1251("*******Не зарегистрирован!!!!!!!!");

// What the server writes before each line's registry part, once Undated:
// the day (today's date in the locale's short format) and two blanks.
std::string DatePrefix() { return std::string(kAnyDayOfTheRun) + "  "; }

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class ServerWorkstationCheck : public ServerTest {
 protected:
  void SetRegistry(const std::string& bytes) { work_dir().Write("Registr.txt", bytes); }
  void SetLog(const std::vector<std::string>& lines) { work_dir().Write("List.txt", JoinCrLf(lines)); }
  // The log's lines and bytes, the dates of the run's days written as one.
  std::vector<std::string> Log() { return days_.Undated(SplitLines(work_dir().Read("List.txt"))); }
  std::string LogBytes() { return days_.Undated(work_dir().Read("List.txt")); }

  DaySpan days_;
};

struct Check {
  const char* name;
  std::string registry;  // the bytes of Registr.txt
  std::string request;
  std::string logged;  // the line's part after the date and the two blanks
};

TEST_F(ServerWorkstationCheck, EachCheckLogsOneLine) {
  const std::string twice = W1251("10.0.0.5/AAA первая\r\n10.0.0.7/BBB\r\n10.0.0.5/CCC вторая\r\n");
  const std::string prefixes = "10.0.0.1/AAA\r\n10.0.0.12/BBB\r\n20.0.0.2/CCC\r\n";
  const Check checks[] = {
      {"the later of two matching lines", twice, "70246710.0.0.5", W1251("10.0.0.5/CCC вторая")},
      {"161226 marks its line", twice, "16122610.0.0.5", W1251("====10.0.0.5/CCC вторая")},
      {"not registered", twice, "70246710.9.9.9", "10.9.9.9" + kNotRegistered},
      {"an address matches longer ones it begins", prefixes, "70246710.0.0.1", "10.0.0.12/BBB"},
      {"characters after the 20th are ignored", twice, "702467abcdefghijklmnXYZ", "abcdefghijklmn" + kNotRegistered},
      {"a one-character address", prefixes, "7024671", "10.0.0.12/BBB"},
      {"no address takes the last line", prefixes, "702467", "20.0.0.2/CCC"},
      {"no address and an empty registry", "", "702467", kNotRegistered},
      {"no address and an empty last line", "10.0.0.1/AAA\r\n\r\n", "161226", "====" + kNotRegistered},
      {"lines end at CR LF, CR or LF", "10.0.0.5/AAA\r10.0.0.6/BBB\n10.0.0.5/CCC", "70246710.0.0.5",
       "10.0.0.5/CCC"},
  };
  Client client(server());
  for (const Check& check : checks) {
    SCOPED_TRACE(check.name);
    SetRegistry(check.registry);
    SetLog({});
    EXPECT_TRUE(client.Request("ProviderS0", check.request).is_empty());
    EXPECT_EQ(Log(), std::vector<std::string>{DatePrefix() + check.logged});
  }
}

TEST_F(ServerWorkstationCheck, TheLogStartsOverWhenItHoldsOneHundredLines) {
  Client client(server());
  const std::string line = DatePrefix() + "10.9.9.9" + kNotRegistered;
  for (int before : {0, 1, 99, 100, 150}) {
    SCOPED_TRACE(before);
    std::vector<std::string> old;
    for (int i = 0; i < before; ++i) old.push_back("old " + std::to_string(i));
    SetLog(old);
    client.Request("ProviderS0", "70246710.9.9.9");
    std::vector<std::string> expected = before < 100 ? old : std::vector<std::string>{};
    expected.push_back(line);
    EXPECT_EQ(Log(), expected);
  }
  // The log is written with CR LF after every line.
  EXPECT_EQ(LogBytes(), line + "\r\n");
}

TEST_F(ServerWorkstationCheck, AMissingFileFailsTheCheckAndNothingIsLogged) {
  Client client(server());
  work_dir().Remove("List.txt");
  EXPECT_TRUE(FailsOnServer([&] { client.Request("ProviderS0", "702467127.0.0.1"); }));
  EXPECT_FALSE(work_dir().Exists("List.txt"));

  SetLog({"kept"});
  const std::string registry = work_dir().Read("Registr.txt");
  work_dir().Remove("Registr.txt");
  EXPECT_TRUE(FailsOnServer([&] { client.Request("ProviderS0", "702467127.0.0.1"); }));
  EXPECT_EQ(Log(), std::vector<std::string>{"kept"});

  // Nothing of the failures is left behind for the next check.
  SetRegistry(registry);
  EXPECT_TRUE(client.Request("ProviderS0", "161226127.0.0.1").is_empty());
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[1].rfind(DatePrefix() + "====127.0.0.1/SRV", 0), 0u) << Cp1251ToUtf8(Log()[1]);
}

TEST_F(ServerWorkstationCheck, ManyClientsAtOnceLoseNoLineAndTearNone) {
  constexpr int kClients = 20;
  constexpr int kChecks = 20;
  std::vector<std::unique_ptr<Client>> clients;
  for (int c = 0; c < kClients; ++c) clients.push_back(std::make_unique<Client>(server()));
  std::vector<std::thread> threads;
  std::vector<int> failures(kClients, 0);
  for (int c = 0; c < kClients; ++c) {
    threads.emplace_back([&, c] {
      for (int n = 0; n < kChecks; ++n) {
        char address[16];
        std::snprintf(address, sizeof address, "c%02d-%02d", c, n);
        try {
          clients[c]->Request("ProviderS0", std::string("702467") + address);
        } catch (const CallFailed&) {
          ++failures[c];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kClients, 0));

  // 400 checks from an empty log: it started over after 100, 200 and 300
  // lines and holds the last 100, each whole, each client's in its order.
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 100u);
  std::vector<int> last_of_client(kClients, -1);
  const std::string prefix = DatePrefix();
  for (const std::string& line : log) {
    SCOPED_TRACE(Cp1251ToUtf8(line));
    int c = -1, n = -1;
    ASSERT_EQ(std::sscanf(line.c_str() + std::min(line.size(), prefix.size()), "c%2d-%2d", &c, &n), 2);
    ASSERT_TRUE(c >= 0 && c < kClients);
    char address[16];
    std::snprintf(address, sizeof address, "c%02d-%02d", c, n);
    EXPECT_EQ(line, prefix + address + kNotRegistered);
    EXPECT_GT(n, last_of_client[c]);
    last_of_client[c] = n;
  }
}

}  // namespace
}  // namespace dravel::test_support
