/*
 * Pins two functions with tables of cases: an edit distance between two texts, and a lookup that
 * picks the closest name from a list, or nothing when no name is close enough. A failing case
 * prints its input, and the loop goes on to the next one.
 */
#include "client/nearest_name.h"

#include <gtest/gtest.h>

namespace dravel::client {
namespace {

TEST(EditDistance, InsertionsDeletionsSubstitutions) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"", "", 0},          {"", "abc", 3},           {"abc", "", 3},
      {"Provider9", "Provider9", 0}, {"Provider99", "Provider9", 1}, {"Provider", "Provider9", 1},
      {"provider1", "Provider1", 1}, {"kitten", "sitting", 3}, {"ProviderS0", "ProviderSO", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    // The distance must not depend on the argument order: "" to "abc" is three insertions one way
    // and three deletions the other.
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(NearestName, ASlipFindsItsNameAndNothingElseDoes) {
  const std::vector<std::string> names = {"AdHocProvider", "Provider1", "Provider2", "Provider9", "ProviderFIN",
                                          "PROVIDER1X"};
  struct Case {
    const char* name;
    std::optional<std::string> nearest;
  };
  // Provider99 is one deletion from Provider9 but two edits from Provider1 and Provider2, so the
  // smaller distance decides.
  const Case cases[] = {
      {"Provider99", "Provider9"},
      {"provider1", "Provider1"},   // a difference of case only beats one of letters
      {"Provider1x", "Provider1"},  // PROVIDER1X is as near by letters, but farther counting case
      {"ProviderFN", "ProviderFIN"},
      {"adhocprovider", "AdHocProvider"},
      {"ADHOCPROVIDER", std::nullopt},  // case counts: too many differences
      {"Nothing", std::nullopt},
      {"X", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestName(c.name, names), c.nearest) << c.name;
  // An empty list has no candidate, so even a well-formed name gives nullopt.
  EXPECT_EQ(NearestName("Provider1", {}), std::nullopt);
}

}  // namespace
}  // namespace dravel::client
