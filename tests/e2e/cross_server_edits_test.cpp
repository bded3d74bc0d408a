// Edits through one server of two on one database: the next fetch through
// the other sees them, and the where-all check refuses an edit made on rows
// read before them, whichever server each client is on.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "many_servers.h"
#include "server_harness.h"

namespace dravel::e2e {
namespace {

using test_support::Client;
using test_support::DeltaOf;
using test_support::Fetched;
using test_support::ModifyOf;

class CrossServerEditsTest : public ManyServersTest {
 protected:
  // A field's name as the store gives it (PostgreSQL's are in lower case).
  std::string F(const std::string& upper) const {
    if (GetParam() != Store::kPostgres) return upper;
    std::string lower;
    for (char c : upper) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  }
};

TEST_P(CrossServerEditsTest, AnEditThroughOneIsSeenThroughTheOtherAndOldReadsConflict) {
  Client theirs(server(0).corbaloc()), mine(server(1).corbaloc());
  const Fetched seen = mine.Fetch("Provider1");
  const Fetched their_view = theirs.Fetch("Provider1");
  ASSERT_GE(seen.rows.size(), 2u);
  const auto theirs_edit = ModifyOf(their_view, 1, {{F("NAIM"), Variant::String("theirs")}});
  ASSERT_EQ(theirs.Apply("Provider1", DeltaOf(their_view, {theirs_edit})).error_count, 0);

  // The next fetch through the other server sees it, and so does the database.
  const Fetched again = mine.Fetch("Provider1");
  EXPECT_EQ(again.Value(1, F("NAIM")), Variant::String("theirs"));
  EXPECT_EQ(Sql("DB", "SELECT NAIM FROM S1 WHERE P0 = " + seen.Value(1, F("P0")).ToText()),
            (std::vector<test_support::SqlRow>{{"theirs"}}));

  // An edit of that row as read before is refused; one of another row applies.
  const test_support::Applied applied =
      mine.Apply("Provider1", DeltaOf(seen, {ModifyOf(seen, 1, {{F("SOKR"), Variant::String("mine")}}),
                                             ModifyOf(seen, 0, {{F("SOKR"), Variant::String("mine")}})}));
  EXPECT_EQ(applied.error_count, 1);
  ASSERT_EQ(applied.errors.size(), 1u);
  EXPECT_EQ(applied.errors[0].error_message, "Record changed by another user");
  const Fetched through_theirs = theirs.Fetch("Provider1");
  EXPECT_EQ(through_theirs.Value(0, F("SOKR")), Variant::String("mine"));
  EXPECT_EQ(through_theirs.Value(1, F("NAIM")), Variant::String("theirs"));
  EXPECT_NE(through_theirs.Value(1, F("SOKR")), Variant::String("mine"));
}

INSTANTIATE_TEST_SUITE_P(Stores, CrossServerEditsTest, ::testing::Values(Store::kPostgres, Store::kSqliteFiles),
                         StoreName);

}  // namespace
}  // namespace dravel::e2e
