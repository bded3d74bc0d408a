/*
 * Cuts SQL text into tokens in one forward pass, without building a syntax tree. NextSqlToken
 * skips blanks and comments, chooses the token type from the first byte, and reports where the
 * token ends; TokenizeSql feeds that end back in as the next start. ReadQuoted does the quote
 * handling for both NextSqlToken and QuotedEnd, so that they agree on where a literal ends.
 */
#include "engine/sql_tokens.h"

#include "engine/names.h"

namespace dravel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

char ClosingQuote(char open) { return open == '[' ? ']' : open; }

// The offset just after the quoted literal or name opened at `open`
// (sql.size() when it is not closed); with `text`, also its text without the
// quotes, a doubled quote read as one.
std::size_t ReadQuoted(std::string_view sql, std::size_t open, std::string* text) {
  const char close = ClosingQuote(sql[open]);
  for (std::size_t i = open + 1; i < sql.size(); ++i) {
    if (sql[i] == close) {
      // In 'it''s' the quote at 3 is followed by another, so one is kept and the scan goes on to
      // 6, returning 7. A "]" closes at once, doubled or not.
      if (close == ']' || i + 1 >= sql.size() || sql[i + 1] != close) return i + 1;
      ++i;  // a doubled quote: one of it is text
    }
    if (text != nullptr) text->push_back(sql[i]);
  }
  return sql.size();
}

}  // namespace

// A quoted "from" is a kName and so does not match the keyword.
bool SqlToken::IsWord(std::string_view word) const { return type == SqlTokenType::kWord && SameName(text, word); }

bool IsSqlWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

bool IsSqlQuote(char c) { return c == '\'' || c == '"' || c == '`' || c == '['; }

std::size_t SkipSqlBlanks(std::string_view sql, std::size_t pos) {
  while (pos < sql.size()) {
    if (IsBlank(sql[pos])) {
      ++pos;
    } else if (sql.substr(pos, 2) == "--") {
      const std::size_t eol = sql.find('\n', pos);
      pos = eol == std::string_view::npos ? sql.size() : eol + 1;
    } else if (sql.substr(pos, 2) == "/*") {
      const std::size_t close = sql.find("*/", pos + 2);
      pos = close == std::string_view::npos ? sql.size() : close + 2;
    } else {
      break;
    }
  }
  return pos;
}

std::size_t QuotedEnd(std::string_view sql, std::size_t open) { return ReadQuoted(sql, open, nullptr); }

SqlToken NextSqlToken(std::string_view sql, std::size_t pos) {
  SqlToken token;
  token.begin = SkipSqlBlanks(sql, pos);
  if (token.begin >= sql.size()) {
    // The type keeps its default, kEnd, which is what ends the loop in TokenizeSql.
    token.begin = token.end = sql.size();
    return token;
  }
  const char c = sql[token.begin];
  if (IsSqlQuote(c)) {
    token.type = c == '\'' ? SqlTokenType::kString : SqlTokenType::kName;
    token.end = ReadQuoted(sql, token.begin, &token.text);
  } else if (IsSqlWordChar(c)) {
    token.type = SqlTokenType::kWord;
    token.end = token.begin;
    while (token.end < sql.size() && IsSqlWordChar(sql[token.end])) ++token.end;
    token.text = std::string(sql.substr(token.begin, token.end - token.begin));
  } else {
    token.type = SqlTokenType::kOther;
    token.text = std::string(1, c);
    token.end = token.begin + 1;
  }
  return token;
}

std::vector<SqlToken> TokenizeSql(std::string_view sql) {
  std::vector<SqlToken> tokens;
  for (std::size_t pos = 0;;) {
    SqlToken token = NextSqlToken(sql, pos);
    if (token.type == SqlTokenType::kEnd) return tokens;
    pos = token.end;
    tokens.push_back(std::move(token));
  }
}

}  // namespace dravel
