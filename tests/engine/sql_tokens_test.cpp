/*
 * Pins down how SQL text is cut into words, quoted names, string literals and single other bytes,
 * with blanks and comments yielding no token. A table of cases goes through TokenizeSql and
 * compares a printed form of the tokens, while the plain tests call NextSqlToken, SkipSqlBlanks
 * and QuotedEnd with explicit offsets.
 */
#include "engine/sql_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace dravel {
namespace {

// The tokens of a text, one "<type>:<text>" each, separated by blanks:
// W word, N quoted name, S string literal, O other byte.
std::string Dump(std::string_view sql) {
  std::string out;
  for (const SqlToken& t : TokenizeSql(sql)) {
    if (!out.empty()) out += ' ';
    switch (t.type) {
      case SqlTokenType::kWord: out += "W:"; break;
      case SqlTokenType::kName: out += "N:"; break;
      case SqlTokenType::kString: out += "S:"; break;
      case SqlTokenType::kOther: out += "O:"; break;
      // No expected text below contains END, so a case fails if TokenizeSql hands out the end
      // token.
      case SqlTokenType::kEnd: out += "END"; break;
    }
    out += t.text;
  }
  return out;
}

// One row of the table. Only sql and tokens are compared; what is there for the reader, as the
// tests are named by index.
struct TokenCase {
  const char* what;
  // A std::string keeps its length, which the case with a NUL byte needs.
  std::string sql;
  std::string tokens;
};

class SqlTokensTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(SqlTokensTest, ReadsTheTokensOfTheText) { EXPECT_EQ(Dump(GetParam().sql), GetParam().tokens); }

// Token texts come without their quotes and with doubled quotes made single: 'it''s -- here'
// yields it's -- here. Brackets differ: in [a]]b] the name ends at the first ], and the rest is
// read as ordinary tokens.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlTokensTest,
    ::testing::Values(
        TokenCase{"words and punctuation", "SELECT a,b FROM t;", "W:SELECT W:a O:, W:b W:FROM W:t O:;"},
        TokenCase{"nothing", "", ""},
        TokenCase{"blanks only", " \t\r\n\f\v", ""},
        TokenCase{"words take digits, _ and $", "x1 _y $z 12ab a$b", "W:x1 W:_y W:$z W:12ab W:a$b"},
        TokenCase{"letters of Windows-1251 and UTF-8 are word bytes", "\xD2\xE0\xE1 \xD0\xA2\xD0\xB0\xD0\xB1",
                  "W:\xD2\xE0\xE1 W:\xD0\xA2\xD0\xB0\xD0\xB1"},
        TokenCase{"each other byte alone", "a<=(b)", "W:a O:< O:= O:( W:b O:)"},
        TokenCase{"a line comment ends at its line", "a -- FROM x\nb", "W:a W:b"},
        TokenCase{"a line comment at the end", "a -- FROM x", "W:a"},
        TokenCase{"a block comment", "a/* FROM x */b", "W:a W:b"},
        TokenCase{"an unclosed block comment runs to the end", "a /* FROM x", "W:a"},
        TokenCase{"a lone minus or slash is no comment", "a-b/c", "W:a O:- W:b O:/ W:c"},
        TokenCase{"string literal", "'it''s -- here'", "S:it's -- here"},
        TokenCase{"quoted names", "\"a \"\"b\"\"\" `c``d` [e f]", "N:a \"b\" N:c`d N:e f"},
        TokenCase{"a bracket name has no doubled quote", "[a]]b]", "N:a O:] W:b O:]"},
        TokenCase{"quotes inside another quote are text", "'a\"b' \"c'd\"", "S:a\"b N:c'd"},
        TokenCase{"an unclosed quote runs to the end", "a 'b c", "W:a S:b c"},
        TokenCase{"an empty quoted name", "\"\"", "N:"},
        TokenCase{"comment marks inside quotes are text", "'--' \"/*\"", "S:-- N:/*"},
        TokenCase{"a NUL byte is a token", std::string("a\0b", 3), std::string("W:a O:") + '\0' + " W:b"}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return "Case" + std::to_string(info.index); });

TEST(SqlTokens, OffsetsSpanTheTokenAsWritten) {
  // The name starts at 7, after the comment, and ends at 13, counting the outer quotes and both
  // inner ones; x spans 14 to 15, and the end token sits at 15, the length of the text.
  const std::string sql = " /*c*/ \"a\"\"b\" x";
  const SqlToken name = NextSqlToken(sql, 0);
  EXPECT_EQ(sql.substr(name.begin, name.end - name.begin), "\"a\"\"b\"");
  const SqlToken word = NextSqlToken(sql, name.end);
  EXPECT_EQ(sql.substr(word.begin, word.end - word.begin), "x");
  const SqlToken end = NextSqlToken(sql, word.end);
  EXPECT_EQ(end.type, SqlTokenType::kEnd);
  EXPECT_EQ(end.begin, sql.size());
  EXPECT_EQ(end.end, sql.size());
}

TEST(SqlTokens, SkipsBlanksAndCommentsOnly) {
  const std::string sql = "  -- x\n /* y */ z";
  EXPECT_EQ(SkipSqlBlanks(sql, 0), sql.find('z'));
  EXPECT_EQ(SkipSqlBlanks(sql, sql.find('z')), sql.find('z'));
  EXPECT_EQ(SkipSqlBlanks("a  ", 1), 3u);
}

TEST(SqlTokens, QuotedEndIsJustAfterTheClosingQuote) {
  struct Case {
    std::string sql;
    std::size_t open;
    std::size_t end;
  };
  // In [a]] the first ] closes the name, giving 3. The two backticks after the a in the last case
  // count as one escaped quote, so that name is unclosed and the result is the text's length, 4.
  const Case cases[] = {
      {"'ab' c", 0, 4}, {"x 'a''b'", 2, 8}, {"[a]]", 0, 3}, {"\"a", 0, 2}, {"`a``", 0, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedEnd(c.sql, c.open), c.end) << c.sql;
}

TEST(SqlTokens, WordsCompareWithoutLetterCase) {
  const SqlToken from = NextSqlToken("from", 0);
  EXPECT_TRUE(from.IsWord("FROM"));
  // The whole word must match; a leading part is not enough.
  EXPECT_FALSE(from.IsWord("FRO"));
  EXPECT_FALSE(NextSqlToken("\"FROM\"", 0).IsWord("FROM"));  // a quoted name is no keyword
  EXPECT_TRUE(NextSqlToken("\"FROM\"", 0).IsName());
  EXPECT_FALSE(NextSqlToken("'x'", 0).IsName());
  EXPECT_TRUE(NextSqlToken(" ;", 0).Is(';'));
}

}  // namespace
}  // namespace dravel
