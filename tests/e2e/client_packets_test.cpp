// dravel-client fetching in packets: the next packet is asked for while the
// last is written, and the rows still come all, once each, in order, up to
// the limit.
#include <gmock/gmock.h>

#include "client_run.h"
#include "server_harness.h"

namespace dravel::e2e {
namespace {

class ClientPackets : public test_support::ServerTest {
 protected:
  ClientPackets() : ServerTest(25) {}

  ClientRun Client(const std::vector<std::string>& args) {
    return RunClient(args, {{"DRAVEL_SERVER", work_dir().File("Dravel5.ior").string()}});
  }
};

TEST_F(ClientPackets, RowsComeInOrderUpToTheLimit) {
  const ClientRun all = Client({"fetch", "AdHocProvider", "--packet", "all", "--csv", "--fields", "P0,P1,P5"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  const std::vector<std::string> rows = LinesOf(all.out);
  ASSERT_EQ(rows.size(), 26u);  // the header and 25 rows
  struct Case {
    const char* packet;
    const char* limit;  // nullptr: none
    std::size_t rows;
  };
  const Case cases[] = {
      {"1", nullptr, 25}, {"3", nullptr, 25}, {"5", nullptr, 25},  // the last packet full, one empty after it
      {"3", "10", 10},    {"4", "8", 8},      {"30", "7", 7},    {"2", "40", 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--packet ") + c.packet + " --limit " + (c.limit ? c.limit : "-"));
    std::vector<std::string> args = {"fetch", "AdHocProvider", "--packet", c.packet, "--csv", "--fields", "P0,P1,P5"};
    if (c.limit) args.insert(args.end(), {"--limit", c.limit});
    const ClientRun run = Client(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(LinesOf(run.out), std::vector<std::string>(rows.begin(), rows.begin() + 1 + c.rows));
  }
}

}  // namespace
}  // namespace dravel::e2e
