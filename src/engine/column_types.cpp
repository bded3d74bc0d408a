/*
 * Maps a column's declared SQL type to a field kind and size. KindOfDeclaredType upper-cases the
 * text, cuts out its first word and looks that up in a fixed table; a width found in brackets
 * replaces the table's default size for text and blob kinds. A word missing from the table falls
 * through to substring tests on the whole declaration, so some kind always comes back.
 */
#include "engine/column_types.h"

#include <cctype>
#include <string>

namespace dravel {
namespace {

constexpr int kDefaultStringWidth = 255;

struct Entry {
  const char* name;
  FieldKind kind;
  int default_size;
};

// Names must be upper case, because the lookup compares them exactly with the upper-cased word.
// The number is the size used when the declaration has no width.
constexpr Entry kTypes[] = {
    {"FLOAT", FieldKind::kFloat, 0},        {"REAL", FieldKind::kFloat, 0},
    {"DOUBLE", FieldKind::kFloat, 0},       {"NUMERIC", FieldKind::kFloat, 0},
    {"DECIMAL", FieldKind::kFloat, 0},      {"NUMBER", FieldKind::kFloat, 0},
    {"CURRENCY", FieldKind::kCurrency, 0},  {"MONEY", FieldKind::kCurrency, 0},
    {"INTEGER", FieldKind::kInteger, 0},    {"INT", FieldKind::kInteger, 0},
    {"LONGINT", FieldKind::kInteger, 0},    {"SMALLINT", FieldKind::kSmallInt, 0},
    {"SHORT", FieldKind::kSmallInt, 0},     {"WORD", FieldKind::kWord, 0},
    {"AUTOINC", FieldKind::kAutoInc, 0},    {"BIGINT", FieldKind::kLargeInt, 0},
    {"LARGEINT", FieldKind::kLargeInt, 0},  {"VARCHAR", FieldKind::kString, kDefaultStringWidth},
    {"NVARCHAR", FieldKind::kString, kDefaultStringWidth},
    {"CHAR", FieldKind::kFixedChar, 1},     {"CHARACTER", FieldKind::kFixedChar, 1},
    {"NCHAR", FieldKind::kFixedChar, 1},    {"DATE", FieldKind::kDate, 0},
    {"TIME", FieldKind::kTime, 0},          {"TIMESTAMP", FieldKind::kDateTime, 0},
    {"DATETIME", FieldKind::kDateTime, 0},  {"BOOLEAN", FieldKind::kBoolean, 0},
    {"BOOL", FieldKind::kBoolean, 0},       {"LOGICAL", FieldKind::kBoolean, 0},
    {"MEMO", FieldKind::kMemo, 0},          {"TEXT", FieldKind::kMemo, 0},
    {"CLOB", FieldKind::kMemo, 0},          {"FMTMEMO", FieldKind::kFmtMemo, 0},
    {"GRAPHIC", FieldKind::kGraphic, 0},    {"BLOB", FieldKind::kBlob, 0},
    {"BINARY", FieldKind::kBlob, 0},        {"VARBINARY", FieldKind::kBlob, 0},
    {"BYTES", FieldKind::kBlob, 0},
};

std::string Upper(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative values, which a plain char above 127 can be; hence the cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The first number inside brackets, -1 when there is none.
int BracketWidth(std::string_view s) {
  size_t open = s.find('(');
  if (open == std::string_view::npos) return -1;
  size_t i = open + 1;
  while (i < s.size() && s[i] == ' ') ++i;
  long width = 0;
  // Tells "()" or "(MAX)", which have no number, from "(0)", whose width really is 0.
  bool any = false;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    width = width * 10 + (s[i] - '0');
    // Keeps the result within an int; a larger number counts as no width at all.
    if (width > 1000000000L) return -1;
    any = true;
  }
  return any ? static_cast<int>(width) : -1;
}

}  // namespace

ColumnType KindOfDeclaredType(std::string_view declared) {
  // `word` and `rest` below are views into this string, so it must stay alive and unchanged while
  // they are used.
  std::string upper = Upper(declared);
  size_t b = 0;
  while (b < upper.size() && !IsWordChar(upper[b])) ++b;
  size_t e = b;
  while (e < upper.size() && IsWordChar(upper[e])) ++e;
  std::string_view word = std::string_view(upper).substr(b, e - b);
  // "CHARACTER VARYING" and "DOUBLE PRECISION" are two words of one type.
  std::string_view rest = std::string_view(upper).substr(e);
  bool varying = rest.find("VARYING") != std::string_view::npos;
  int width = BracketWidth(upper);

  for (const Entry& entry : kTypes) {
    if (word != entry.name) continue;
    ColumnType type{entry.kind, entry.default_size};
    // CHARACTER VARYING(40) is found as CHARACTER, a FixedChar of 1, turns into a String of 255
    // here and gets its 40 below.
    if (type.kind == FieldKind::kFixedChar && varying) type = {FieldKind::kString, kDefaultStringWidth};
    bool sized = type.kind == FieldKind::kString || type.kind == FieldKind::kFixedChar ||
                 type.kind == FieldKind::kMemo || type.kind == FieldKind::kFmtMemo ||
                 type.kind == FieldKind::kGraphic || type.kind == FieldKind::kBlob;
    // Other kinds ignore the brackets: NUMERIC(10,2) has width 10 but keeps size 0. An explicit 0
    // is taken, so VARCHAR(0) has size 0.
    if (sized && width >= 0) type.size = width;
    return type;
  }
  // SQLite's affinity rules, in their order.
  if (upper.find("INT") != std::string::npos) return {FieldKind::kInteger, 0};
  // The order matters: FLOATING POINT contains "INT" and has already become Integer above.
  // LONGVARCHAR(80) gets here and becomes a String of 80.
  if (upper.find("CHAR") != std::string::npos || upper.find("CLOB") != std::string::npos ||
      upper.find("TEXT") != std::string::npos) {
    return {FieldKind::kString, width > 0 ? width : kDefaultStringWidth};
  }
  if (upper.find("BLOB") != std::string::npos) return {FieldKind::kBlob, 0};
  return {FieldKind::kFloat, 0};
}

}  // namespace dravel
