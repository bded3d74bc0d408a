/*
 * Pins two declared field lists by their counts of each kind and by sample names, widths and
 * origins at chosen positions, so that a field moved, dropped or retyped is noticed.
 */
#include "remote/field_layouts.h"

#include <gtest/gtest.h>

#include <map>

namespace dravel {
namespace {

std::map<FieldKind, int> CountKinds(const std::vector<FieldDef>& fields) {
  std::map<FieldKind, int> counts;
  for (const auto& f : fields) ++counts[f.kind];
  return counts;
}

TEST(FieldLayouts, B0HasItsDeclaredMixAndOrder) {
  const auto& f = AdHocQueryFields();
  // Stops the test on a wrong size, since the fixed indexes below would otherwise read past the
  // end.
  ASSERT_EQ(f.size(), 111u);
  auto kinds = CountKinds(f);
  // The six counts add up to 111, so no field is of another kind.
  EXPECT_EQ(kinds[FieldKind::kFloat], 30);
  EXPECT_EQ(kinds[FieldKind::kString], 69);
  EXPECT_EQ(kinds[FieldKind::kDate], 7);
  EXPECT_EQ(kinds[FieldKind::kMemo], 3);
  EXPECT_EQ(kinds[FieldKind::kGraphic], 1);
  EXPECT_EQ(kinds[FieldKind::kBoolean], 1);
  // Neither alphabetical nor numeric.
  EXPECT_EQ(f[35].name, "P70");
  EXPECT_EQ(f[36].name, "P48");
  EXPECT_EQ(f[46].name, "P92");
  EXPECT_EQ(f[47].name, "P83");
  EXPECT_EQ(f[108].name, "P00");
  EXPECT_EQ(f[110].name, "MAX2");
  // W1 and W3 take the default width of a text field.
  EXPECT_EQ(f[40].size, 20);
  EXPECT_EQ(f[41].size, 20);
  EXPECT_EQ(f[44].size, 140);
  // Two origin forms: the first forty name the table file only.
  EXPECT_EQ(f[0].origin, "\"B0.DB\".P0");
  // Positions 39 and 40 are the two sides of the change of origin form.
  EXPECT_EQ(f[39].origin, "\"B0.DB\".P73");
  EXPECT_EQ(f[40].origin, "DB.\"B0.DB\".W1");
  EXPECT_EQ(f[0].name, "P0");
}

TEST(FieldLayouts, FinHasNoN12) {
  const auto& f = QueryFinFields();
  ASSERT_EQ(f.size(), 22u);
  auto kinds = CountKinds(f);
  // 4 + 16 + 2 makes all 22 fields.
  EXPECT_EQ(kinds[FieldKind::kInteger], 4);
  EXPECT_EQ(kinds[FieldKind::kCurrency], 16);
  EXPECT_EQ(kinds[FieldKind::kString], 2);
  EXPECT_EQ(f[18].name, "N11");
  EXPECT_EQ(f[19].name, "N13");
  EXPECT_EQ(f[21].size, 255);
  // Every origin must end in the field's own name, as in DB."FIN.DB".DOLG.
  for (const auto& field : f) EXPECT_EQ(field.origin, "DB.\"FIN.DB\"." + field.name);
  EXPECT_EQ(f[1].name, "DOLG");
}

}  // namespace
}  // namespace dravel
