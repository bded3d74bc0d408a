#include "remote/catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace dravel {
namespace {

TEST(Catalogue, ThirtyTwoProvidersEachWithItsOwnQuery) {
  const auto cat = Catalogue();
  ASSERT_EQ(cat.size(), 32u);
  std::set<std::string_view> providers, queries;
  int not_live = 0;
  for (const auto& e : cat) {
    providers.insert(e.provider);
    queries.insert(e.query);
    if (!e.live) ++not_live;
    EXPECT_TRUE(e.database == "DB" || e.database == "DBU") << e.provider;
  }
  EXPECT_EQ(providers.size(), 32u);
  EXPECT_EQ(queries.size(), 32u);
  EXPECT_EQ(not_live, 5);
}

TEST(Catalogue, HandlerNamesFollowTheirProviderButOne) {
  for (const auto& e : Catalogue()) {
    if (e.provider == "ProvUplanZ") {
      EXPECT_EQ(e.handler, "ProvUPlanZDataRequest");
      EXPECT_EQ(e.query, "QueryUplanZ");
    } else {
      EXPECT_EQ(e.handler, std::string(e.provider) + "DataRequest");
    }
  }
}

}  // namespace
}  // namespace dravel
