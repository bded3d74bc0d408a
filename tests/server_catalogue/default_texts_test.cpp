// Every provider of a new server object runs its default SQL text on the demo
// data, and the texts a client sets stay with that client's object.
#include <algorithm>
#include <cctype>

#include "platform/cp1251.h"
#include "server_harness.h"

namespace dravel::test_support {
namespace {

// What a provider's default text yields, counted straight in the database:
// `from` is the FROM clause of the count. `table` is set where the text is
// SELECT * over one table, whose columns are then the fields, in order.
struct DefaultText {
  const char* provider;
  const char* alias;
  const char* from;
  const char* table;
};

constexpr char kUswedJoin[] =
    "UplanZ U1, Uplan U WHERE U.SSS = U1.SSS AND U.GOD = U1.GOD AND U.ZIKL = U1.ZIKL AND U.NN = U1.NN";

const DefaultText kDefaultTexts[] = {
    {"AdHocProvider", "DB", "B0", "B0"},
    {"Provider1", "DB", "S1", "S1"},
    {"Provider2", "DB", "S2", "S2"},
    {"Provider3", "DB", "S3", "S3"},
    {"Provider4", "DB", "S4", "S4"},
    {"Provider5", "DB", "S5", "S5"},
    {"Provider6", "DB", "S6", "S6"},
    {"Provider7", "DB", "S7", "S7"},
    {"Provider8", "DB", "S8", "S8"},
    {"Provider9", "DB", "S9", "S9"},
    {"Provider10", "DB", "S10", "S10"},
    {"Provider11", "DB", "S11", "S11"},
    {"ProviderS0", "DB", "S0", "S0"},
    {"Provider90", "DBU", "U90", "U90"},
    {"ProvUspec", "DBU", "Uspec", "Uspec"},
    {"ProvUdis", "DBU", "U91", "U91"},
    {"ProvZikl", "DBU", "Rasp1", "Rasp1"},
    {"ProvUswed", "DBU", kUswedJoin, nullptr},
    {"ProvUplan", "DBU", "Uplan", "Uplan"},
    {"ProvUplanZ", "DBU", "U900", "U900"},
    {"ProviderDab", "DBU", "Dab", "Dab"},
    {"ProviderDSngr", "DBU", "DSngr", "DSngr"},
    {"ProviderDSwp", "DBU", "DSwp", "DSwp"},
    {"ProviderSTUDENT", "DBU", "STUDENT", "STUDENT"},
    {"DataSetProvider1", "DB", "(SELECT MAX(P0) FROM B0) AS greatest", nullptr},
    {"DataSetProvider2", "DBU", "(SELECT MAX(P0) FROM STUDENT) AS greatest", nullptr},
    {"ProvSTUDUSP", "DBU", "RASP2", "RASP2"},
    {"ProvWEDOM", "DBU", "WEDOM", "WEDOM"},
    {"ProvAUD", "DBU", "AUD", "AUD"},
    {"ProviderFIN", "DB", "FIN", "FIN"},
    {"DataSetProvider3", "DBU", "Rasp3", "Rasp3"},
    {"ProvTip", "DBU", "Tip", "Tip"},
};

std::vector<std::string> FieldNames(const Fetched& fetched) {
  std::vector<std::string> names;
  for (const FieldDef& field : fetched.fields) names.push_back(Cp1251ToUtf8(field.name));
  return names;
}

std::vector<std::string> Columns(const WorkDir& dir, const std::string& alias, const std::string& table) {
  std::vector<std::string> names;
  const std::string sql = dir.postgres() ? "SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                           "'public' AND table_name = lower('" + table + "') ORDER BY ordinal_position"
                                         : "SELECT name FROM pragma_table_info('" + table + "')";
  for (const SqlRow& row : dir.Sql(alias, sql)) names.push_back(*row[0]);
  return names;
}

using ServerDefaultTexts = ServerTest;

TEST_F(ServerDefaultTexts, EveryProviderDeliversItsDefaultTextsRows) {
  Client client(server());
  for (const DefaultText& entry : kDefaultTexts) {
    SCOPED_TRACE(entry.provider);
    const Fetched fetched = client.Fetch(entry.provider);
    const int expected = work_dir().Count(entry.alias, entry.from);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(fetched.recs_out, expected);
    EXPECT_EQ(fetched.rows.size(), static_cast<std::size_t>(expected));
    if (entry.table != nullptr) {
      // PostgreSQL keeps unquoted names in lower case; a declared layout (B0,
      // FIN) names its fields as declared.
      const auto folded = [&](std::vector<std::string> names) {
        if (work_dir().postgres()) {
          for (std::string& name : names) std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        return names;
      };
      EXPECT_EQ(folded(FieldNames(fetched)), folded(Columns(work_dir(), entry.alias, entry.table)));
    }
    EXPECT_TRUE(client.GetParams(entry.provider).is_null());  // no default text has parameters
  }
}

TEST_F(ServerDefaultTexts, MaxQueriesDeliverTheGreatestP0) {
  Client client(server());
  const struct {
    const char* provider;
    const char* alias;
    const char* table;
  } cases[] = {{"DataSetProvider1", "DB", "B0"}, {"DataSetProvider2", "DBU", "STUDENT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    const Fetched fetched = client.Fetch(c.provider);
    ASSERT_EQ(fetched.rows.size(), 1u);
    ASSERT_EQ(fetched.fields.size(), 1u);
    const double greatest = std::stod(work_dir().SqlValue(c.alias, std::string("SELECT MAX(P0) FROM ") + c.table));
    const Variant& value = fetched.rows[0][0];
    const double got = value.kind() == Variant::Kind::kDouble ? value.dbl() : value.integer();
    EXPECT_EQ(got, greatest);
  }
}

TEST_F(ServerDefaultTexts, TextsStayWithTheClientThatSetThem) {
  Client first(server()), second(server());
  first.Request("Provider1", "SELECT P0 FROM S1 WHERE P0 = 2");
  EXPECT_EQ(second.Fetch("Provider1").recs_out, 4);
  second.Request("Provider1", "SELECT P0 FROM S1 WHERE P0 > 2");
  EXPECT_EQ(first.Fetch("Provider1").Column("P0"), std::vector<Variant>{Variant::Integer(2)});
  EXPECT_EQ(second.Fetch("Provider1").Column("P0"), (std::vector<Variant>{Variant::Integer(3), Variant::Integer(4)}));
  // A text holds for every later call of its client, not for one fetch only.
  EXPECT_EQ(first.Fetch("Provider1").recs_out, 1);
}

TEST_F(ServerDefaultTexts, ANewObjectStartsFromTheDefaultTexts) {
  // An earlier client, gone by now, and one still connected have set texts.
  {
    ClientProcess earlier(server().ior());
    earlier.Request("Provider1", "SELECT P0 FROM S1 WHERE P0 = 1");
    earlier.Request("ProvTip", "SELECT 1");
    ASSERT_EQ(earlier.Fetch("Provider1"), 1);
    ASSERT_EQ(earlier.Release(), 0);
  }
  Client connected(server());
  connected.Request("Provider1", "SELECT P0 FROM S1 WHERE P0 = 3");
  connected.Request("ProvTip", "SELECT 2");

  Client fresh(server());
  EXPECT_EQ(fresh.Fetch("Provider1").recs_out, 4);
  EXPECT_EQ(fresh.Fetch("ProvTip").recs_out, work_dir().Count("DBU", "Tip"));
}

}  // namespace
}  // namespace dravel::test_support
