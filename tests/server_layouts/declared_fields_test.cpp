// The fixed field layouts of AdHocProvider (B0) and ProviderFIN (FIN) over
// the real server: what the packets declare, whatever text the client sets.
#include <algorithm>

#include "platform/cp1251.h"
#include "remote/field_layouts.h"
#include "server_harness.h"

namespace dravel::test_support {
namespace {

using DeclaredFieldsTest = ServerTest;

std::vector<std::string> Names(const std::vector<FieldDef>& fields) {
  std::vector<std::string> names;
  for (const FieldDef& f : fields) names.push_back(f.name);
  return names;
}

// The declared names joined for a select list, in the order given.
std::string SelectList(std::vector<std::string> names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

struct Layout {
  const char* provider;
  const std::vector<FieldDef>& (*declared)();
  const char* table;
};

const Layout kLayouts[] = {{"AdHocProvider", AdHocQueryFields, "B0"}, {"ProviderFIN", QueryFinFields, "FIN"}};

TEST_F(DeclaredFieldsTest, DefaultTextsDeliverTheDeclaredFieldsKindsAndWidths) {
  Client client(server());
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.provider);
    const Fetched fetched = client.Fetch(layout.provider);
    const std::vector<FieldDef>& declared = layout.declared();
    ASSERT_EQ(fetched.fields.size(), declared.size());
    for (std::size_t i = 0; i < declared.size(); ++i) {
      SCOPED_TRACE(declared[i].name);
      const FieldDef& got = fetched.fields[i];
      EXPECT_EQ(got.name, declared[i].name);
      EXPECT_EQ(FieldKindName(got.kind), std::string(FieldKindName(declared[i].kind)));
      EXPECT_EQ(got.size, declared[i].size);  // the demo's memo columns are 15 wide too
      EXPECT_EQ(got.origin, declared[i].origin);
      EXPECT_FALSE(got.read_only);
    }
    EXPECT_EQ(fetched.recs_out, work_dir().Count("DB", layout.table));
    EXPECT_EQ(static_cast<std::int32_t>(fetched.rows.size()), fetched.recs_out);
  }
}

TEST_F(DeclaredFieldsTest, TheB0AndFinLayoutsAsClientsSeeThem) {
  Client client(server());
  const Fetched b0 = client.Fetch("AdHocProvider", 0);
  ASSERT_EQ(b0.fields.size(), 111u);
  EXPECT_EQ(b0.fields.front().name, "P0");
  EXPECT_EQ(b0.fields.back().name, "MAX2");
  EXPECT_EQ(b0.Field("P70") + 1, b0.Field("P48"));
  EXPECT_EQ(b0.fields[b0.Field("W1")].size, 20);
  EXPECT_EQ(b0.fields[b0.Field("W3")].size, 20);
  EXPECT_EQ(b0.fields[b0.Field("P14")].kind, FieldKind::kMemo);
  EXPECT_EQ(b0.fields[b0.Field("P33")].kind, FieldKind::kGraphic);
  EXPECT_EQ(b0.fields[b0.Field("W1")].origin, "DB.\"B0.DB\".W1");

  const Fetched fin = client.Fetch("ProviderFIN", 0);
  ASSERT_EQ(fin.fields.size(), 22u);
  EXPECT_EQ(fin.fields[0].kind, FieldKind::kInteger);
  EXPECT_EQ(fin.fields[fin.Field("OKL")].kind, FieldKind::kCurrency);
  EXPECT_EQ(fin.fields[fin.Field("DOC")].size, 255);
  EXPECT_EQ(fin.Field("N11") + 1, fin.Field("N13"));
}

TEST_F(DeclaredFieldsTest, AReversedSelectListDeliversTheDeclaredOrderWithTheSameValues) {
  Client client(server());
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.provider);
    std::vector<std::string> reversed = Names(layout.declared());
    std::reverse(reversed.begin(), reversed.end());
    client.Request(layout.provider, std::string("SELECT * FROM ") + layout.table + " ORDER BY P0");
    const Fetched straight = client.Fetch(layout.provider);
    client.Request(layout.provider, "SELECT " + SelectList(reversed) + " FROM " + layout.table + " ORDER BY P0");
    const Fetched backwards = client.Fetch(layout.provider);
    EXPECT_EQ(Names(backwards.fields), Names(layout.declared()));
    ASSERT_GT(straight.rows.size(), 10u);
    EXPECT_EQ(backwards.rows, straight.rows);
  }
  // And the values are the table's.
  client.Request("ProviderFIN", "SELECT DOC, PRIM, OKL, N14, P0, N13, N11, N10, MFS, MF, N9, N8, N7, N6, N5, N4, N3, "
                                "N2, N1, RASR, KWO, DOLG FROM FIN WHERE P0 = 7");
  const Fetched seven = client.Fetch("ProviderFIN");
  ASSERT_EQ(seven.rows.size(), 1u);
  EXPECT_EQ(seven.Value(0, "P0"), Variant::Integer(7));
  EXPECT_EQ(Cp1251ToUtf8(seven.Value(0, "DOC").string()),
            work_dir().SqlValue("DB", "SELECT DOC FROM FIN WHERE P0 = 7"));
  EXPECT_EQ(seven.Value(0, "OKL").currency(),
            std::stod(work_dir().SqlValue("DB", "SELECT OKL FROM FIN WHERE P0 = 7")));
}

// A text whose result lacks a declared field, or has it of another kind:
// the request succeeds, every fetch fails until the text is replaced.
TEST_F(DeclaredFieldsTest, AResultThatCannotBindFailsEveryFetchUntilTheTextIsReplaced) {
  struct Case {
    const char* provider;
    const char* text;
  };
  const Case cases[] = {
      {"AdHocProvider", "SELECT P0, P1 FROM B0"},
      // P0 from a floating-point column (FIN's own P0 becomes P0_1).
      {"ProviderFIN", "SELECT B0.P4 AS P0, FIN.* FROM FIN, B0 WHERE B0.P0 = FIN.P0"},
      {"ProviderFIN", "SELECT P0, DOLG FROM FIN"},
  };
  Client client(server());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(client.Request(c.provider, c.text).is_empty());
    for (int attempt = 0; attempt < 3; ++attempt) {
      EXPECT_TRUE(FailsOnServer([&] { client.Fetch(c.provider); }));
      EXPECT_TRUE(FailsOnServer([&] { client.Fetch(c.provider, 5); }));
    }
    // Another client's object is not affected.
    Client other(server());
    EXPECT_GT(other.Fetch(c.provider).recs_out, 0);
    // A text with every declared field binds again.
    client.Request(c.provider, std::string("SELECT * FROM ") + (c.provider[0] == 'A' ? "B0" : "FIN"));
    EXPECT_GT(client.Fetch(c.provider).recs_out, 0);
  }
}

TEST_F(DeclaredFieldsTest, KindsOfOneGroupBindAndExtraColumnsAreNotDelivered) {
  Client client(server());
  // A currency column behind the Float field P0 of B0: delivered as a Float.
  client.Request("AdHocProvider", "SELECT FIN.OKL AS P0, B0.* FROM B0, FIN WHERE FIN.P0 = B0.P0 ORDER BY B0.P0");
  const Fetched money = client.Fetch("AdHocProvider");
  ASSERT_EQ(money.fields.size(), 111u);
  EXPECT_EQ(money.fields[0].kind, FieldKind::kFloat);
  ASSERT_GT(money.rows.size(), 0u);
  EXPECT_EQ(money.Value(0, "P0"),
            Variant::Double(std::stod(work_dir().SqlValue("DB", "SELECT OKL FROM FIN WHERE P0 = 1"))));
  EXPECT_EQ(money.fields[money.Field("P1")].origin, "\"B0.DB\".P1");

  // The default text widened by computed columns; names in other letter case.
  client.Request("ProviderFIN", "SELECT *, P0 * 2 AS TWICE, 'x' AS NOTE FROM FIN");
  const Fetched widened = client.Fetch("ProviderFIN");
  EXPECT_EQ(Names(widened.fields), Names(QueryFinFields()));
  client.Request("ProviderFIN", "select p0 as p0, dolg, kwo, rasr, okl, n1, n2, n3, n4, n5, n6, n7, n8, n9, mf, mfs, "
                                "prim, n10, n11, n13, n14, doc from fin");
  const Fetched lower = client.Fetch("ProviderFIN");
  EXPECT_EQ(Names(lower.fields), Names(QueryFinFields()));
  EXPECT_EQ(lower.rows, widened.rows);
}

}  // namespace
}  // namespace dravel::test_support
