// The check that proves no edit of the load run was lost must itself catch
// every way an edit can go missing.
#include "edit_chains.h"

#include <gtest/gtest.h>

namespace dravel::stress {
namespace {

Edit S1(int key, std::string old_value, std::string new_value) { return Edit{"S1", key, old_value, new_value}; }

const RowValues kInitial = {{{"S1", 1}, "init1"}, {{"S1", 2}, "init2"}};

// Row 1's chain is init1, a, b, c, although its first edit stands third in the list. The refused
// edit from "a" does no harm, because the row does not end with its value.
TEST(EditChainsTest, EditsReportedOutOfOrderFormOneChainPerRow) {
  // Three clients' edits of row 1 as each reported them, and one of row 2.
  const std::vector<Edit> taken = {S1(1, "b", "c"), S1(2, "init2", "x"), S1(1, "init1", "a"), S1(1, "a", "b")};
  ChainFigures figures;
  EXPECT_TRUE(CheckEditChains(taken, {S1(1, "a", "refused")}, kInitial, {{{"S1", 1}, "c"}, {{"S1", 2}, "x"}}, &figures)
                  .empty());
  EXPECT_EQ(figures.rows, 2);
  EXPECT_EQ(figures.edits, 4);
}

// Each case needs at least one fault, whichever it is, and some raise several. With two edits
// taken from init1, the second is a duplicate, the walk covers 1 of 2 edits, and the table holds
// "b" where the chain ends at "a". Where a refused edit was built on, the final value is "b" and
// not the refused "r", so only the broken chain gives it away.
TEST(EditChainsTest, EachWayOfLosingAnEditIsFound) {
  const struct {
    const char* fault;
    std::vector<Edit> taken;
    std::vector<Edit> refused;
    RowValues final_values;
  } cases[] = {
      {"the last edit taken is not in the table",
       {S1(1, "init1", "a"), S1(1, "a", "b")}, {}, {{{"S1", 1}, "a"}, {{"S1", 2}, "init2"}}},
      {"an edit overwritten unseen (two taken from one value)",
       {S1(1, "init1", "a"), S1(1, "init1", "b")}, {}, {{{"S1", 1}, "b"}, {{"S1", 2}, "init2"}}},
      {"an edit taken from a value no edit wrote",
       {S1(1, "init1", "a"), S1(1, "zzz", "b")}, {}, {{{"S1", 1}, "a"}, {{"S1", 2}, "init2"}}},
      {"a refused edit got in",
       {S1(1, "init1", "a")}, {S1(1, "init1", "r")}, {{{"S1", 1}, "r"}, {{"S1", 2}, "init2"}}},
      {"a refused edit got in and was built on",
       {S1(1, "init1", "a"), S1(1, "r", "b")}, {S1(1, "init1", "r")}, {{{"S1", 1}, "b"}, {{"S1", 2}, "init2"}}},
      {"a row nobody edited changed", {}, {}, {{{"S1", 1}, "init1"}, {{"S1", 2}, "other"}}},
      {"a row is gone", {}, {}, {{{"S1", 1}, "init1"}}},
      {"an edit of a row the run did not prepare", {S1(9, "x", "y")}, {}, {{{"S1", 1}, "init1"}, {{"S1", 2}, "init2"}}},
  };
  for (const auto& c : cases) {
    // All cases share one assertion, so the trace is what names the failing one.
    SCOPED_TRACE(c.fault);
    EXPECT_FALSE(CheckEditChains(c.taken, c.refused, kInitial, c.final_values).empty());
  }
}

}  // namespace
}  // namespace dravel::stress
