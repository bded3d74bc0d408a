// Fetching in packets, the refused command text, and execute calls, over the
// real server.
#include "platform/cp1251.h"
#include "server_harness.h"

namespace dravel::test_support {
namespace {

std::vector<double> P0s(const Fetched& fetched) {
  std::vector<double> values;
  for (const Variant& value : fetched.Column("P0")) values.push_back(value.dbl());
  return values;
}

std::vector<double> Range(int first, int last) {
  std::vector<double> values;
  for (int i = first; i <= last; ++i) values.push_back(i);
  return values;
}

// B0 holds 25 rows here.
class ServerFetchPackets : public ServerTest {
 protected:
  ServerFetchPackets() : ServerTest(25) {}
};

TEST_F(ServerFetchPackets, PacketsOfTenFromTwentyFiveThenTheTextRunsAgain) {
  Client reader(server()), writer(server());
  const Fetched first = reader.Fetch("AdHocProvider", 10);
  EXPECT_EQ(first.recs_out, 10);
  EXPECT_EQ(P0s(first), Range(1, 10));
  // The query stays open at the next row between packets.
  const Fetched second = reader.Fetch("AdHocProvider", 10);
  EXPECT_EQ(second.recs_out, 10);
  EXPECT_EQ(P0s(second), Range(11, 20));
  const Fetched third = reader.Fetch("AdHocProvider", 10);
  EXPECT_EQ(third.recs_out, 5);
  EXPECT_EQ(P0s(third), Range(21, 25));

  // Another client adds a row meanwhile.
  const Fetched fields = writer.Fetch("AdHocProvider", 0);
  EXPECT_EQ(fields.recs_out, 0);
  const Applied added = writer.Apply(
      "AdHocProvider", DeltaOf(fields, {InsertOf(fields, {{"P0", Variant::Double(26)},
                                                          {"P1", Variant::String(W1251("Новиков"))}})}));
  ASSERT_EQ(added.error_count, 0);

  // The short packet closed the query: the next fetch runs the text again
  // from the first row and sees the new row.
  const Fetched again = reader.Fetch("AdHocProvider", 10);
  EXPECT_EQ(P0s(again), Range(1, 10));
  const Fetched rest = reader.Fetch("AdHocProvider", -1);
  EXPECT_EQ(P0s(rest), Range(11, 26));
  EXPECT_EQ(rest.Value(15, "P1"), Variant::String(W1251("Новиков")));
}

TEST_F(ServerFetchPackets, ResetStartsOverFromTheFirstRow) {
  constexpr std::int32_t kReset = 2;
  Client client(server());
  EXPECT_EQ(P0s(client.Fetch("AdHocProvider", 10)), Range(1, 10));
  const Fetched reset = client.Fetch("AdHocProvider", 0, kReset);
  EXPECT_EQ(reset.recs_out, 0);
  EXPECT_TRUE(reset.fields.empty());  // a reset with count 0 answers the empty value
  EXPECT_EQ(P0s(client.Fetch("AdHocProvider", 3)), Range(1, 3));
}

TEST_F(ServerFetchPackets, ACommandTextIsRefusedAndTheTextStays) {
  Client client(server());
  client.Request("Provider1", "SELECT P0 FROM S1 WHERE P0 = 3");
  EXPECT_TRUE(FailsOnServer([&] { client.Fetch("Provider1", -1, 0, "SELECT * FROM S2"); }));
  EXPECT_TRUE(FailsOnServer([&] { client.Execute("Provider1", "DELETE FROM S1"); }));
  EXPECT_EQ(client.Fetch("Provider1").Column("P0"), std::vector<Variant>{Variant::Integer(3)});
  EXPECT_EQ(work_dir().Count("DB", "S1"), 4);
  // The same on a default text.
  EXPECT_TRUE(FailsOnServer([&] { client.Fetch("ProvTip", -1, 0, "SELECT 1"); }));
  EXPECT_EQ(client.Fetch("ProvTip").recs_out, work_dir().Count("DBU", "Tip"));
}

TEST_F(ServerFetchPackets, ExecuteFailsOnAnOpenQueryAndRunsOnAClosedOne) {
  Client client(server());
  EXPECT_EQ(client.Fetch("Provider1", 2).recs_out, 2);  // open at the third row
  EXPECT_TRUE(FailsOnServer([&] { client.Execute("Provider1"); }));
  // The refused call left the query where it stood.
  const Fetched rest = client.Fetch("Provider1", 10);
  EXPECT_EQ(rest.Column("P0"), (std::vector<Variant>{Variant::Integer(3), Variant::Integer(4)}));
  // Closed after the short packet: execute runs the text now.
  client.Execute("Provider1");
  client.Request("Provider1", "UPDATE S1 SET SOKR = 'X' WHERE P0 = 4");
  client.Execute("Provider1");
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT SOKR FROM S1 WHERE P0 = 4"), "X");
}

}  // namespace
}  // namespace dravel::test_support
