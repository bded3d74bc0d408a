// The provider names a server object offers, and names it does not know.
#include "server_harness.h"

namespace dravel::test_support {
namespace {

using ServerProviderLookup = ServerTest;

TEST_F(ServerProviderLookup, NamesAreTheThirtyTwoSortedWithoutRegardToCase) {
  Client client(server());
  const std::vector<std::string> expected = {
      "AdHocProvider", "DataSetProvider1", "DataSetProvider2", "DataSetProvider3", "ProvAUD",
      "Provider1",     "Provider10",       "Provider11",       "Provider2",        "Provider3",
      "Provider4",     "Provider5",        "Provider6",        "Provider7",        "Provider8",
      "Provider9",     "Provider90",       "ProviderDab",      "ProviderDSngr",    "ProviderDSwp",
      "ProviderFIN",   "ProviderS0",       "ProviderSTUDENT",  "ProvSTUDUSP",      "ProvTip",
      "ProvUdis",      "ProvUplan",        "ProvUplanZ",       "ProvUspec",        "ProvUswed",
      "ProvWEDOM",     "ProvZikl"};
  EXPECT_EQ(client.ProviderNames(), expected);
  // Every name it offers is one the object serves.
  for (const std::string& name : expected) EXPECT_NO_THROW(client.GetParams(name)) << name;
}

TEST_F(ServerProviderLookup, ANameMatchesOnlyAsWrittenAndNothingHappens) {
  Client client(server());
  for (const char* name : {"provider1", "PROVIDER1", "Provider 1", "Provider1 ", "Provider99", ""}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FailsOnServer([&] { client.Fetch(name); }));
    EXPECT_TRUE(FailsOnServer([&] { client.Request(name, "DELETE FROM S1"); }));
    EXPECT_TRUE(FailsOnServer([&] { client.Execute(name); }));
    EXPECT_TRUE(FailsOnServer([&] { client.GetParams(name); }));
    EXPECT_TRUE(FailsOnServer([&] { client.RowRequest(name, Variant(), 0); }));
    EXPECT_TRUE(FailsOnServer([&] { client.ApplyValue(name, Variant::Null()); }));
  }
  EXPECT_EQ(work_dir().Count("DB", "S1"), 4);

  // A workstation announcement to a misspelt ProviderS0 reaches no handler.
  EXPECT_TRUE(FailsOnServer([&] { client.Request("providerS0", "702467127.0.0.1"); }));
  EXPECT_EQ(work_dir().Read("List.txt"), "");
  // The object goes on serving; spelt exactly, the name reaches the handler.
  EXPECT_TRUE(client.Request("ProviderS0", "702467127.0.0.1").is_empty());
  EXPECT_NE(work_dir().Read("List.txt"), "");
  EXPECT_EQ(client.Fetch("Provider1").recs_out, 4);
}

}  // namespace
}  // namespace dravel::test_support
