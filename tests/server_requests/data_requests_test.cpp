// Every provider's request handler: a text that is no command becomes its
// own query's text, and the answer is always the empty value.
#include "server_harness.h"

namespace dravel::test_support {
namespace {

const char* const kProviders[] = {
    "AdHocProvider", "Provider1",  "Provider2",   "Provider3",        "Provider4",        "Provider5",
    "Provider6",     "Provider7",  "Provider8",   "Provider9",        "Provider10",       "Provider11",
    "ProviderS0",    "Provider90", "ProvUspec",   "ProvUdis",         "ProvZikl",         "ProvUswed",
    "ProvUplan",     "ProvUplanZ", "ProviderDab", "ProviderDSngr",    "ProviderDSwp",     "ProviderSTUDENT",
    "DataSetProvider1", "DataSetProvider2", "ProvSTUDUSP", "ProvWEDOM", "ProvAUD",        "ProviderFIN",
    "DataSetProvider3", "ProvTip"};

// Their queries declare fixed fields, which a text of one other column lacks.
bool HasDeclaredFields(const std::string& provider) { return provider == "AdHocProvider" || provider == "ProviderFIN"; }

using ServerDataRequests = ServerTest;

TEST_F(ServerDataRequests, EveryProviderTakesTheTextForItsOwnQueryAndAnswersEmpty) {
  Client client(server());
  for (int i = 0; i < 32; ++i) {
    const std::string provider = kProviders[i];
    SCOPED_TRACE(provider);
    // A text that tells the providers apart by what it delivers.
    EXPECT_TRUE(client.Request(provider, "SELECT " + std::to_string(i) + " AS N").is_empty());
  }
  for (int i = 0; i < 32; ++i) {
    const std::string provider = kProviders[i];
    SCOPED_TRACE(provider);
    if (HasDeclaredFields(provider)) {
      EXPECT_TRUE(FailsOnServer([&] { client.Fetch(provider); }));
      continue;
    }
    EXPECT_EQ(client.Fetch(provider).Column("N"), std::vector<Variant>{Variant::Integer(i)});
  }
}

TEST_F(ServerDataRequests, ProviderS0TakesTextsThatAreNoCommandsAsQueryTexts) {
  Client client(server());
  // Five characters of "702467" are no workstation announcement.
  EXPECT_TRUE(client.Request("ProviderS0", "70246").is_empty());
  EXPECT_TRUE(FailsOnServer([&] { client.Fetch("ProviderS0"); }));
  EXPECT_TRUE(client.Request("ProviderS0", "SELECT LOGIN FROM S0 WHERE P0 = 1").is_empty());
  EXPECT_EQ(client.Fetch("ProviderS0").Column("LOGIN"), std::vector<Variant>{Variant::String("user1")});
  EXPECT_EQ(work_dir().Read("List.txt"), "");  // no check ran
}

}  // namespace
}  // namespace dravel::test_support
