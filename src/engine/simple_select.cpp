#include "engine/simple_select.h"

#include <cctype>
#include <vector>

#include <strings.h>

namespace dravel {
namespace {

enum class TokenType { kWord, kName, kString, kOther };

struct Token {
  TokenType type;
  std::string text;  // a word as written, a quoted name without its quotes
  size_t end;        // offset after the token
};

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// The tokens of `sql`, comments and blanks left out.
std::vector<Token> Tokenize(std::string_view sql) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < sql.size()) {
    unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      size_t eol = sql.find('\n', i);
      i = eol == std::string_view::npos ? sql.size() : eol + 1;
    } else if (sql.substr(i, 2) == "/*") {
      size_t close = sql.find("*/", i + 2);
      i = close == std::string_view::npos ? sql.size() : close + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close_char = c == '[' ? ']' : static_cast<char>(c);
      std::string text;
      size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == close_char) {
          if (close_char != ']' && j + 1 < sql.size() && sql[j + 1] == close_char) {  // doubled: one quote
            text.push_back(close_char);
            j += 2;
            continue;
          }
          break;
        }
        text.push_back(sql[j++]);
      }
      size_t end = j < sql.size() ? j + 1 : sql.size();
      tokens.push_back({c == '\'' ? TokenType::kString : TokenType::kName, std::move(text), end});
      i = end;
    } else if (IsWordStart(c)) {
      size_t j = i;
      while (j < sql.size() && IsWordChar(static_cast<unsigned char>(sql[j]))) ++j;
      tokens.push_back({TokenType::kWord, std::string(sql.substr(i, j - i)), j});
      i = j;
    } else {
      tokens.push_back({TokenType::kOther, std::string(1, static_cast<char>(c)), i + 1});
      ++i;
    }
  }
  return tokens;
}

bool Is(const Token& t, const char* word) {
  return t.type == TokenType::kWord && strcasecmp(t.text.c_str(), word) == 0;
}

bool IsAny(const Token& t, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (Is(t, w)) return true;
  }
  return false;
}

bool IsName(const Token& t) { return t.type == TokenType::kWord || t.type == TokenType::kName; }

}  // namespace

std::optional<SimpleSelect> ParseSimpleSelect(std::string_view sql) {
  std::vector<Token> tokens = Tokenize(sql);
  while (!tokens.empty() && tokens.back().text == ";" && tokens.back().type == TokenType::kOther) tokens.pop_back();
  if (tokens.empty() || !Is(tokens[0], "SELECT")) return std::nullopt;

  // Top-level words that make the rows something other than table rows.
  int depth = 0;
  size_t from = 0;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.type == TokenType::kOther && t.text == "(") ++depth;
    if (t.type == TokenType::kOther && t.text == ")") --depth;
    if (depth != 0) continue;
    if (IsAny(t, {"DISTINCT", "ALL", "GROUP", "HAVING", "UNION", "INTERSECT", "EXCEPT", "JOIN", "WINDOW",
                  "VALUES", "WITH"})) {
      return std::nullopt;
    }
    if (from == 0 && Is(t, "FROM")) from = i;
  }
  if (from == 0 || from + 1 >= tokens.size() || !IsName(tokens[from + 1])) return std::nullopt;

  SimpleSelect result{tokens[from + 1].text, tokens[0].end};
  size_t i = from + 2;
  if (i < tokens.size() && tokens[i].type == TokenType::kOther && tokens[i].text == ".") return std::nullopt;
  if (i < tokens.size() && Is(tokens[i], "AS")) ++i;
  if (i < tokens.size() && IsName(tokens[i]) && !IsAny(tokens[i], {"WHERE", "ORDER", "LIMIT"})) ++i;  // alias
  if (i < tokens.size() && !IsAny(tokens[i], {"WHERE", "ORDER", "LIMIT"})) return std::nullopt;
  return result;
}

}  // namespace dravel
