#include "engine/params.h"

#include <gtest/gtest.h>

namespace dravel {
namespace {

struct ParseCase {
  const char* sql;
  const char* engine_text;
  std::vector<std::string> names;
};

class ParseSqlParamsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSqlParamsTest, FindsMarkersAndRewritesThem) {
  const ParseCase& c = GetParam();
  ParsedSql parsed = ParseSqlParams(c.sql);
  EXPECT_EQ(parsed.text, c.engine_text);
  EXPECT_EQ(parsed.names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSqlParamsTest,
    ::testing::Values(
        ParseCase{"SELECT * FROM S1", "SELECT * FROM S1", {}},
        ParseCase{"SELECT * FROM S1 WHERE P0 = :p0", "SELECT * FROM S1 WHERE P0 = ?", {"p0"}},
        // Each delimiter ends a name.
        ParseCase{"IN (:a,:b) AND :c;", "IN (?,?) AND ?;", {"a", "b", "c"}},
        ParseCase{"x=:a\r\nAND y=:b\nOR z=:c\r", "x=?\r\nAND y=?\nOR z=?\r", {"a", "b", "c"}},
        // The equals sign is no delimiter: it joins the name, and so does what follows it.
        ParseCase{"WHERE P0=:n=5 AND", "WHERE P0=? AND", {"n=5"}},
        // A doubled colon is one literal colon and marks nothing.
        ParseCase{"SELECT '1' AS a, 10::b", "SELECT '1' AS a, 10:b", {}},
        ParseCase{"a:::b", "a:?", {"b"}},
        // Quoted literals hide colons.
        ParseCase{"WHERE T = '10:30' AND N = \"x:y\" AND `:z` = :v", "WHERE T = '10:30' AND N = \"x:y\" AND `:z` = ?",
                  {"v"}},
        ParseCase{"WHERE s = 'it''s :no'", "WHERE s = 'it''s :no'", {}},
        // A quoted part of a name may hold delimiters; a wholly quoted name loses its quotes.
        ParseCase{"WHERE a = :\"first name\" AND b = 1", "WHERE a = ? AND b = 1", {"first name"}},
        ParseCase{"WHERE a = :x\"a, b\"y)", "WHERE a = ?)", {"x\"a, b\"y"}},
        // A colon with no name is left alone; a name may run to the end.
        ParseCase{"a : b :", "a : b :", {}},
        ParseCase{"WHERE a = :last", "WHERE a = ?", {"last"}},
        // A name written twice gives two markers.
        ParseCase{":a + :A", "? + ?", {"a", "A"}}));

TEST(RebuildParamsTest, AParameterTheOldListHadKeepsItsValue) {
  Params old = RebuildParams(ParseSqlParams(":a :b"), Params());
  old.SetValue("a", Variant::Integer(1));
  old.SetValue("b", Variant::String("x"));
  Params rebuilt = RebuildParams(ParseSqlParams(":B :c :A"), old);
  ASSERT_EQ(rebuilt.size(), 3);
  EXPECT_EQ(rebuilt[0].name, "B");
  EXPECT_EQ(rebuilt[0].value, Variant::String("x"));
  EXPECT_TRUE(rebuilt[1].value.is_empty());
  EXPECT_EQ(rebuilt[2].value, Variant::Integer(1));
}

TEST(ParamsTest, FindAndSetValueIgnoreLetterCaseCyrillicIncluded) {
  Params params = RebuildParams(ParseSqlParams(":\xC8\xEC\xFF :x :\xE8\xEC\xFF"), Params());  // Имя, x, имя
  EXPECT_TRUE(params.SetValue("\xC8\xCC\xDF", Variant::Integer(7)));  // ИМЯ
  EXPECT_EQ(params[0].value, Variant::Integer(7));
  EXPECT_EQ(params[2].value, Variant::Integer(7));
  EXPECT_TRUE(params[1].value.is_empty());
  EXPECT_EQ(params.Find("X"), &params[1]);
  EXPECT_EQ(params.Find("y"), nullptr);
  EXPECT_FALSE(params.SetValue("y", Variant::Integer(1)));
}

}  // namespace
}  // namespace dravel
