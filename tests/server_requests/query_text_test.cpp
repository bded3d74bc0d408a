// A data request's text becomes the whole SQL text of the provider's query;
// the next fetch or execute call runs it.
#include "platform/cp1251.h"
#include "server_harness.h"

namespace dravel::test_support {
namespace {

std::vector<Variant> Ints(std::initializer_list<int> values) {
  std::vector<Variant> result;
  for (int v : values) result.push_back(Variant::Integer(v));
  return result;
}

using ServerQueryText = ServerTest;

TEST_F(ServerQueryText, TheSameTextTwiceClosesTheQueryEachTime) {
  Client client(server());
  const std::string text = "SELECT P0 FROM S1 ORDER BY P0";
  EXPECT_TRUE(client.Request("Provider1", text).is_empty());
  EXPECT_EQ(client.Fetch("Provider1", 2).Column("P0"), Ints({1, 2}));  // open at the third row
  EXPECT_TRUE(client.Request("Provider1", text).is_empty());
  // Replaced by an equal text: closed, so the next fetch runs it afresh.
  EXPECT_EQ(client.Fetch("Provider1", 2).Column("P0"), Ints({1, 2}));
}

TEST_F(ServerQueryText, CrLfLfAndCrAllEndLines) {
  Client client(server());
  // A "--" comment runs to the end of its line: the WHERE counts only when
  // the break before it ends the line.
  for (const char* line_break : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(line_break));
    client.Request("Provider1", std::string("SELECT P0 FROM S1 -- every row") + line_break + "WHERE P0 = 2");
    EXPECT_EQ(client.Fetch("Provider1").Column("P0"), Ints({2}));
  }
}

TEST_F(ServerQueryText, ANulEndsTheText) {
  Client client(server());
  const std::string text = std::string("SELECT P0 FROM S1 WHERE P0 = 3") + '\0' + " OR P0 = 1";
  const std::u16string wide = std::u16string(u"SELECT P0 FROM S1 WHERE P0 = 3") + u'\0' + u" OR P0 = 1";
  for (const Variant& value : {Variant::String(text), Variant::WideString(wide)}) {
    SCOPED_TRACE(KindName(value.kind()));
    EXPECT_TRUE(client.DataRequest("Provider1", value).is_empty());
    EXPECT_EQ(client.Fetch("Provider1").Column("P0"), Ints({3}));
  }
}

TEST_F(ServerQueryText, ValuesWithATextFormReplaceTheText) {
  Client client(server());
  // The empty value and the empty text clear the text: nothing to run.
  for (const Variant& value : {Variant(), Variant::String("")}) {
    SCOPED_TRACE(KindName(value.kind()));
    client.Request("Provider1", "SELECT P0 FROM S1");
    EXPECT_TRUE(client.DataRequest("Provider1", value).is_empty());
    EXPECT_TRUE(FailsOnServer([&] { client.Fetch("Provider1"); }));
    EXPECT_TRUE(FailsOnServer([&] { client.Execute("Provider1"); }));
  }
  // The number 5 becomes the text "5", which the engine cannot run.
  EXPECT_TRUE(client.DataRequest("Provider1", Variant::Integer(5)).is_empty());
  EXPECT_TRUE(FailsOnServer([&] { client.Fetch("Provider1"); }));
  // A wide text is taken in Windows-1251.
  EXPECT_TRUE(client.DataRequest("Provider1", Variant::WideString(u"SELECT NAIM FROM S1 WHERE SOKR = 'ЭФ'")).is_empty());
  EXPECT_EQ(client.Fetch("Provider1").Column("NAIM"),
            std::vector<Variant>{Variant::String(W1251("Экономический факультет"))});
}

TEST_F(ServerQueryText, AValueWithoutATextFormFailsAndLeavesTheQueryAsItWas) {
  Client client(server());
  client.Request("Provider1", "SELECT P0 FROM S1 ORDER BY P0");
  EXPECT_EQ(client.Fetch("Provider1", 1).Column("P0"), Ints({1}));  // open at the second row
  for (const Variant& value : {Variant::Null(), Variant::Array({Variant::String("SELECT 1")}), Variant::Bytes({'1'})}) {
    SCOPED_TRACE(KindName(value.kind()));
    EXPECT_TRUE(FailsOnServer([&] { client.DataRequest("Provider1", value); }));
  }
  // Same text, still open where it stood.
  EXPECT_EQ(client.Fetch("Provider1", 1).Column("P0"), Ints({2}));
}

TEST_F(ServerQueryText, ParametersAreNamedButNeverGetValues) {
  Client client(server());
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"SELECT * FROM S1 WHERE P0 = :id", "id"},
      // The name runs to the next blank: an equals sign right after it is part of it.
      {"SELECT * FROM S1 WHERE :p0=1 OR P0 = 1", "p0=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(client.Request("Provider1", c.text).is_empty());
    EXPECT_EQ(client.GetParams("Provider1"),
              Variant::Array({Variant::Array({Variant::String(c.name), Variant()})}));
    EXPECT_TRUE(FailsOnServer([&] { client.Fetch("Provider1"); }));
    EXPECT_TRUE(FailsOnServer([&] { client.Execute("Provider1"); }));
  }
}

TEST_F(ServerQueryText, ADoubledColonReachesTheEngineAsOne) {
  Client client(server());
  // Brackets quote a name for SQLite but not for the parameter rule.
  client.Request("Provider1", "SELECT P0 AS [a::b] FROM S1 WHERE P0 = 1");
  EXPECT_TRUE(client.GetParams("Provider1").is_null());
  const Fetched fetched = client.Fetch("Provider1");
  ASSERT_EQ(fetched.fields.size(), 1u);
  EXPECT_EQ(fetched.fields[0].name, "a:b");
  EXPECT_EQ(fetched.rows, std::vector<std::vector<Variant>>{Ints({1})});
}

TEST_F(ServerQueryText, AStatementRunsOnFetchWhichFailsOrOnExecuteWhichDoesNot) {
  Client client(server());
  const int rows = work_dir().Count("DB", "S3");
  client.Request("Provider3", "DELETE FROM S3 WHERE KOD = 1");
  EXPECT_TRUE(FailsOnServer([&] { client.Fetch("Provider3"); }));
  EXPECT_EQ(work_dir().Count("DB", "S3"), rows - 1);  // the statement ran all the same

  client.Request("Provider3", "DELETE FROM S3 WHERE KOD = 2");
  client.Execute("Provider3");
  EXPECT_EQ(work_dir().Count("DB", "S3"), rows - 2);
}

}  // namespace
}  // namespace dravel::test_support
