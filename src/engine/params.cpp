/*
 * Rewrites SQL with colon-names into text with "?" markers and carries known values over to the
 * new parameter list. ParseSqlParams passes over the text once; the n-th name it collects belongs
 * to the n-th marker it writes, and RebuildParams keeps that order.
 */
#include "engine/params.h"

#include "engine/names.h"
#include "engine/sql_tokens.h"

namespace dravel {
namespace {

// Only quotes hide a colon; brackets do not.
bool IsQuote(char c) { return c != '[' && IsSqlQuote(c); }

bool EndsName(char c) {
  return c == ' ' || c == ',' || c == ';' || c == ')' || c == '\r' || c == '\n';
}

}  // namespace

Param* Params::Find(std::string_view name) {
  for (Param& p : items_) {
    if (SameName(p.name, name)) return &p;
  }
  return nullptr;
}

// The cast is sound because the other overload modifies nothing.
const Param* Params::Find(std::string_view name) const { return const_cast<Params*>(this)->Find(name); }

bool Params::SetValue(std::string_view name, const Variant& value) {
  bool found = false;
  for (Param& p : items_) {
    if (SameName(p.name, name)) {
      p.value = value;
      found = true;
    }
  }
  return found;
}

ParsedSql ParseSqlParams(std::string_view sql) {
  ParsedSql out;
  out.text.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (IsQuote(c)) {  // a literal is copied as it stands
      size_t end = QuotedEnd(sql, i);
      out.text.append(sql.substr(i, end - i));
      i = end;
      continue;
    }
    if (c != ':') {
      out.text.push_back(c);
      ++i;
      continue;
    }
    // Each pair yields one colon, so a PostgreSQL cast must be written x::::int to arrive as
    // x::int.
    if (i + 1 < sql.size() && sql[i + 1] == ':') {
      out.text.push_back(':');
      i += 2;
      continue;
    }
    // The name: up to a delimiter outside quotes.
    size_t j = i + 1;
    while (j < sql.size() && !EndsName(sql[j])) {
      if (IsQuote(sql[j])) {
        j = QuotedEnd(sql, j);
      } else {
        ++j;
      }
    }
    std::string_view name = sql.substr(i + 1, j - i - 1);
    if (name.empty()) {
      out.text.push_back(':');
      ++i;
      continue;
    }
    // A name written wholly in quotes is the text between them.
    if (name.size() >= 2 && IsQuote(name.front()) && name.back() == name.front() &&
        name.find(name.front(), 1) == name.size() - 1) {
      // The opening quote must not recur before the end: :"My name" gives My name, while :"a"."b"
      // keeps its quotes. The emptiness test came earlier, so :"" still gives a marker, with an
      // empty name.
      name = name.substr(1, name.size() - 2);
    }
    out.names.emplace_back(name);
    out.text.push_back('?');
    // Resumes at the delimiter itself, which the next pass handles like any other character.
    i = j;
  }
  return out;
}

Params RebuildParams(const ParsedSql& parsed, const Params& old) {
  std::vector<Param> items;
  items.reserve(parsed.names.size());
  for (const std::string& name : parsed.names) {
    const Param* previous = old.Find(name);
    items.push_back(Param{name, previous != nullptr ? previous->value : Variant()});
  }
  return Params(std::move(items));
}

}  // namespace dravel
