// The one reading of SQL text into tokens that every part of the system
// shares: which words stand at the top level of a statement, which table
// follows FROM, where a name in a stored definition ends, where a quoted
// literal ends.
//
// Blanks are space, TAB, CR, LF, FF and VT; a comment runs from "--" to the
// end of its line or from "/*" to "*/" (or to the end of the text). A word is
// a run of ASCII letters, digits, "_", "$" and bytes 0x80 and above (so that
// UTF-8 and Windows-1251 letters both count). Quotes: '...' is a string
// literal; "...", `...` and [...] are quoted names. Inside '...', "..." and
// `...` a doubled closing quote stands for one; an unclosed quote runs to the
// end of the text. Any other byte is a token of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dravel {

enum class SqlTokenType {
  kWord,    // as written
  kName,    // a quoted name, its text without the quotes
  kString,  // a string literal, its text without the quotes
  kOther,   // one byte: punctuation, an operator, ...
  kEnd,     // no token left
};

struct SqlToken {
  SqlTokenType type = SqlTokenType::kEnd;
  std::string text;
  std::size_t begin = 0;  // offset of its first byte (of the opening quote)
  std::size_t end = 0;    // offset just after it (after the closing quote)

  // A word, letter case ignored ("from" is FROM).
  bool IsWord(std::string_view word) const;
  // A kOther token of that byte.
  bool Is(char c) const { return type == SqlTokenType::kOther && text.size() == 1 && text[0] == c; }
  // A word or a quoted name: what may name a table or a column.
  bool IsName() const { return type == SqlTokenType::kWord || type == SqlTokenType::kName; }
};

bool IsSqlWordChar(char c);
// True for the bytes that open a quoted literal or name: ' " ` [.
bool IsSqlQuote(char c);

// The offset of the first byte at or after `pos` that is neither blank nor
// part of a comment (sql.size() when there is none).
std::size_t SkipSqlBlanks(std::string_view sql, std::size_t pos);

// The token that begins at or after `pos`, blanks and comments skipped; a
// kEnd token at sql.size() when none is left.
SqlToken NextSqlToken(std::string_view sql, std::size_t pos);

// The offset just after the quoted literal or name whose opening quote is at
// `open` (sql.size() when it is not closed). REQUIRES: IsSqlQuote(sql[open]).
std::size_t QuotedEnd(std::string_view sql, std::size_t open);

// All tokens of `sql` in order, without the final kEnd.
std::vector<SqlToken> TokenizeSql(std::string_view sql);

}  // namespace dravel
