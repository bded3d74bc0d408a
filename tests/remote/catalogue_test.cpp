/*
 * Pins the table that ties each provider to its query, database alias and way of handling a
 * request, so that an entry added, lost or changed by mistake shows up here.
 */
#include "remote/catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace dravel {
namespace {

TEST(Catalogue, ThirtyTwoProvidersEachWithItsOwnQuery) {
  const auto cat = Catalogue();
  ASSERT_EQ(cat.size(), 32u);
  // Sets drop duplicates, so a size equal to the number of entries proves that no provider or
  // query name occurs twice.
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

// ProviderS0 and ProvSTUDUSP carry commands; every other provider's request
// text becomes its query's text.
TEST(Catalogue, RequestHandlersByProvider) {
  for (const auto& e : Catalogue()) {
    if (e.provider == "ProviderS0") {
      EXPECT_EQ(e.request_kind, RequestKind::kS0Commands);
    } else if (e.provider == "ProvSTUDUSP") {
      EXPECT_EQ(e.request_kind, RequestKind::kStudUspCommands);
    } else {
      // A command handler given to any other provider fails here.
      EXPECT_EQ(e.request_kind, RequestKind::kQueryText) << e.provider;
    }
    if (e.provider == "ProvUplanZ") {
      EXPECT_EQ(e.query, "QueryUplanZ");
    }
  }
}

}  // namespace
}  // namespace dravel
