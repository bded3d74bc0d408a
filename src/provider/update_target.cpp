#include "provider/update_target.h"

#include <cstddef>

#include "engine/names.h"

namespace dravel {
namespace {

bool IsWordChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '$' ||
         u >= 0x80;
}

char ClosingQuote(char open) {
  switch (open) {
    case '"': return '"';
    case '\'': return '\'';
    case '`': return '`';
    case '[': return ']';
    default: return 0;
  }
}

// Reads SQL text token by token, skipping blanks and comments.
class SqlScanner {
 public:
  explicit SqlScanner(std::string_view sql) : sql_(sql) {}

  bool done() {
    SkipBlanks();
    return pos_ >= sql_.size();
  }
  char peek() {
    SkipBlanks();
    return pos_ < sql_.size() ? sql_[pos_] : '\0';
  }

  // The next word, unquoted name or other character. A quoted text comes back
  // without its quotes (a doubled closing quote inside stands for one) and with
  // `quoted` set.
  std::string Next(bool& quoted) {
    SkipBlanks();
    quoted = false;
    if (pos_ >= sql_.size()) return {};
    char c = sql_[pos_];
    if (char close = ClosingQuote(c)) {
      quoted = true;
      std::string text;
      ++pos_;
      while (pos_ < sql_.size()) {
        char d = sql_[pos_++];
        if (d == close) {
          if (close != ']' && pos_ < sql_.size() && sql_[pos_] == close) {
            text.push_back(close);
            ++pos_;
            continue;
          }
          break;
        }
        text.push_back(d);
      }
      return c == '\'' ? std::string() : text;  // a string literal is no name
    }
    std::size_t start = pos_;
    if (IsWordChar(c)) {
      while (pos_ < sql_.size() && IsWordChar(sql_[pos_])) ++pos_;
    } else {
      ++pos_;
    }
    return std::string(sql_.substr(start, pos_ - start));
  }

 private:
  void SkipBlanks() {
    while (pos_ < sql_.size()) {
      char c = sql_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (sql_.substr(pos_, 2) == "--") {
        std::size_t end = sql_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? sql_.size() : end + 1;
      } else if (sql_.substr(pos_, 2) == "/*") {
        std::size_t end = sql_.find("*/", pos_ + 2);
        pos_ = end == std::string_view::npos ? sql_.size() : end + 2;
      } else {
        break;
      }
    }
  }

  std::string_view sql_;
  std::size_t pos_ = 0;
};

// The table name after a FROM, with the scanner just past the FROM.
std::optional<std::string> TableAfter(SqlScanner& scanner) {
  bool quoted;
  std::string name = scanner.Next(quoted);
  if (name.empty() || (!quoted && !IsWordChar(name[0]))) return std::nullopt;
  while (scanner.peek() == '.') {  // schema.table: the last part names the table
    scanner.Next(quoted);
    std::string part = scanner.Next(quoted);
    if (part.empty() || (!quoted && !IsWordChar(part[0]))) return std::nullopt;
    name = std::move(part);
  }
  return name;
}

}  // namespace

std::optional<std::string> FirstTableAfterFrom(std::string_view sql) {
  SqlScanner scanner(sql);
  int depth = 0;
  std::optional<std::string> nested;  // the first table after a FROM inside brackets
  while (!scanner.done()) {
    bool quoted;
    std::string token = scanner.Next(quoted);
    if (quoted) continue;
    if (token == "(") {
      ++depth;
    } else if (token == ")") {
      if (depth > 0) --depth;
    } else if (SameName(token, "FROM")) {
      std::optional<std::string> table = TableAfter(scanner);
      if (table && depth == 0) return table;
      if (table && !nested) nested = std::move(table);
    }
  }
  return nested;
}

std::vector<std::string> OriginParts(std::string_view origin) {
  std::vector<std::string> parts(1);
  bool in_quotes = false;
  for (std::size_t i = 0; i < origin.size(); ++i) {
    char c = origin[i];
    if (in_quotes) {
      if (c != '"') {
        parts.back().push_back(c);
      } else if (i + 1 < origin.size() && origin[i + 1] == '"') {
        parts.back().push_back('"');
        ++i;
      } else {
        in_quotes = false;
      }
    } else if (c == '"') {
      in_quotes = true;
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

UpdateTarget ResolveUpdateTarget(std::string table, const std::vector<FieldDef>& fields) {
  UpdateTarget target{std::move(table), {}};
  target.columns.reserve(fields.size());
  for (const FieldDef& field : fields) {
    std::string& column = target.columns.emplace_back();
    if (field.origin.empty()) {
      if (!field.read_only) column = field.name;
      continue;
    }
    std::vector<std::string> parts = OriginParts(field.origin);
    // A column of another table of a join (the engine writes "TABLE.COLUMN")
    // is not written. A declared origin names a table file ("B0.DB"): its
    // column is the last part, whatever table the SQL text names now.
    if (parts.size() >= 2) {
      const std::string& table_part = parts[parts.size() - 2];
      bool names_file = table_part.find('.') != std::string::npos;
      if (!names_file && !SameName(table_part, target.table)) continue;
    }
    column = parts.back();
  }
  return target;
}

}  // namespace dravel
