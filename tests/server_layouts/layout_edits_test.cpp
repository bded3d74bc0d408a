// Edits sent back through the providers with declared fields: the columns
// come from the declared origins ("B0.DB".P2, DB."B0.DB".W1), the table from
// the query's text.
#include <algorithm>

#include "platform/cp1251.h"
#include "server_harness.h"

namespace dravel::test_support {
namespace {

constexpr double k2024_02_29 = 45351;  // days since 1899-12-30

std::string Utf8(const char* text) { return text; }

using LayoutEditsTest = ServerTest;

TEST_F(LayoutEditsTest, EditsThroughAdHocProviderWriteTheColumnsOfBothOriginForms) {
  Client client(server());
  const Fetched before = client.Fetch("AdHocProvider");
  ASSERT_GE(before.rows.size(), 3u);
  ASSERT_EQ(before.Value(0, "P0"), Variant::Double(1));
  ASSERT_EQ(before.Value(1, "P0"), Variant::Double(2));
  ASSERT_EQ(before.Value(2, "P0"), Variant::Double(3));

  const FieldValues changes = {{"P2", Variant::String(W1251("Пётр"))},           // "B0.DB".P2
                               {"P9", Variant::Date(k2024_02_29)},
                               {"P14", Variant::String(W1251("заметка\r\nвторая строка"))},
                               {"P48", Variant::Boolean(true)},
                               {"W1", Variant::String(W1251("поток 1"))},        // DB."B0.DB".W1
                               {"SAN52", Variant::String("san52")},
                               {"MAX2", Variant::Double(0.5)}};
  const Applied applied = client.Apply(
      "AdHocProvider",
      DeltaOf(before, {ModifyOf(before, 0, changes), DeleteOf(before, 1),
                       InsertOf(before, {{"P0", Variant::Double(1000)}, {"P1", Variant::String("new")},
                                         {"W3", Variant::String("w3 of 1000")}})}));
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_TRUE(applied.result.is_null());

  // What the table holds, column by column.
  const std::vector<SqlRow> stored =
      work_dir().Sql("DB", "SELECT P2, P9, P14, P48, W1, SAN52, MAX2 FROM B0 WHERE P0 = 1");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], (SqlRow{Utf8("Пётр"), Utf8("2024-02-29"), Utf8("заметка\r\nвторая строка"), Utf8("1"),
                               Utf8("поток 1"), Utf8("san52"), Utf8("0.5")}));
  EXPECT_EQ(work_dir().Count("DB", "B0 WHERE P0 = 2"), 0);
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT P1 || '/' || W3 FROM B0 WHERE P0 = 1000"), "new/w3 of 1000");

  // And what a new fetch delivers: the edited row, the others as they were.
  // Rows are found by P0: PostgreSQL reads an updated row in another place.
  const Fetched after = client.Fetch("AdHocProvider");
  ASSERT_EQ(after.rows.size(), before.rows.size());
  const auto row_of = [&](double p0) {
    const std::vector<Variant> keys = after.Column("P0");
    const auto found = std::find(keys.begin(), keys.end(), Variant::Double(p0));
    return found == keys.end() ? std::vector<Variant>{} : after.rows[static_cast<std::size_t>(found - keys.begin())];
  };
  std::vector<Variant> edited = before.rows[0];
  for (const auto& [name, value] : changes) edited[before.Field(name)] = value;
  EXPECT_EQ(row_of(1), edited);
  EXPECT_EQ(row_of(3), before.rows[2]);
}

TEST_F(LayoutEditsTest, EditsThroughProviderFinWriteIntegersCurrencyAndText) {
  Client client(server());
  // The columns in another order than declared; the origins still name them.
  client.Request("ProviderFIN", "SELECT DOC, N14, N13, N11, N10, PRIM, MFS, MF, N9, N8, N7, N6, N5, N4, N3, N2, N1, "
                                "OKL, RASR, KWO, DOLG, P0 FROM FIN WHERE P0 <= 3 ORDER BY P0");
  const Fetched before = client.Fetch("ProviderFIN");
  ASSERT_EQ(before.rows.size(), 3u);
  const Applied applied = client.Apply(
      "ProviderFIN", DeltaOf(before, {ModifyOf(before, 2, {{"DOLG", Variant::Integer(5)},
                                                           {"OKL", Variant::Currency(1234.5)},
                                                           {"PRIM", Variant::String(W1251("льгота"))}})}));
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_EQ(work_dir().Sql("DB", "SELECT DOLG, OKL, PRIM FROM FIN WHERE P0 = 3"),
            (std::vector<SqlRow>{{Utf8("5"), Utf8("1234.5"), Utf8("льгота")}}));
  EXPECT_EQ(client.Fetch("ProviderFIN").Value(2, "OKL"), Variant::Currency(1234.5));
}

// A text wider than its declared field (P1 is declared 15 wide) is delivered
// whole, so a row edited elsewhere is still found by all its old values and
// the long text is never written back cut.
TEST_F(LayoutEditsTest, ATextWiderThanItsFieldIsDeliveredWholeAndSurvivesEdits) {
  const std::string long_name = "Константинопольская-Задунайская";  // 31 characters
  work_dir().Sql("DB", "UPDATE B0 SET P1 = '" + long_name + "' WHERE P0 = 3");
  Client client(server());
  client.Request("AdHocProvider", "SELECT * FROM B0 WHERE P0 = 3");
  const Fetched before = client.Fetch("AdHocProvider");
  ASSERT_EQ(before.rows.size(), 1u);
  EXPECT_EQ(before.fields[before.Field("P1")].size, 15);
  EXPECT_EQ(before.Value(0, "P1"), Variant::String(W1251(long_name)));

  Applied applied =
      client.Apply("AdHocProvider", DeltaOf(before, {ModifyOf(before, 0, {{"P2", Variant::String("edited")}})}));
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_EQ(work_dir().Sql("DB", "SELECT P1, P2 FROM B0 WHERE P0 = 3"),
            (std::vector<SqlRow>{{long_name, Utf8("edited")}}));

  // A client that keeps only the declared width locates no row: nothing is written.
  Fetched cut = client.Fetch("AdHocProvider");
  cut.rows[0][cut.Field("P1")] = Variant::String(W1251(long_name).substr(0, 15));
  applied = client.Apply("AdHocProvider", DeltaOf(cut, {ModifyOf(cut, 0, {{"P2", Variant::String("lost")}})}));
  EXPECT_EQ(applied.error_count, 1);
  ASSERT_EQ(applied.errors.size(), 1u);
  EXPECT_EQ(applied.errors[0].error_message, "Record changed by another user");
  EXPECT_EQ(work_dir().Sql("DB", "SELECT P1, P2 FROM B0 WHERE P0 = 3"),
            (std::vector<SqlRow>{{long_name, Utf8("edited")}}));
}

}  // namespace
}  // namespace dravel::test_support
