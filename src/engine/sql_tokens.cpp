#include "engine/sql_tokens.h"

#include "engine/names.h"

namespace dravel {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

char ClosingQuote(char open) { return open == '[' ? ']' : open; }

// The quoted text at `open` without its quotes, a doubled quote read as one.
std::string QuotedText(std::string_view sql, std::size_t open) {
  const char close = ClosingQuote(sql[open]);
  std::string text;
  for (std::size_t i = open + 1; i < sql.size(); ++i) {
    if (sql[i] == close) {
      if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
        text.push_back(close);
        ++i;
        continue;
      }
      break;
    }
    text.push_back(sql[i]);
  }
  return text;
}

}  // namespace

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

std::size_t QuotedEnd(std::string_view sql, std::size_t open) {
  const char close = ClosingQuote(sql[open]);
  for (std::size_t i = open + 1; i < sql.size(); ++i) {
    if (sql[i] != close) continue;
    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
      ++i;  // a doubled quote
      continue;
    }
    return i + 1;
  }
  return sql.size();
}

SqlToken NextSqlToken(std::string_view sql, std::size_t pos) {
  SqlToken token;
  token.begin = SkipSqlBlanks(sql, pos);
  if (token.begin >= sql.size()) {
    token.begin = token.end = sql.size();
    return token;
  }
  const char c = sql[token.begin];
  if (IsSqlQuote(c)) {
    token.type = c == '\'' ? SqlTokenType::kString : SqlTokenType::kName;
    token.text = QuotedText(sql, token.begin);
    token.end = QuotedEnd(sql, token.begin);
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
