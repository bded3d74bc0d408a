// Parameters of an SQL text: colon-names that each stand for one value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/variant.h"

namespace dravel {

struct Param {
  std::string name;  // Windows-1251, as written after the colon (quotes of a wholly quoted name dropped)
  Variant value;     // empty = no value yet
};

// The parameters of a text in the order their markers stand in it; a name
// written twice gives two entries, each bound to its own marker.
class Params {
 public:
  Params() = default;
  explicit Params(std::vector<Param> items) : items_(std::move(items)) {}

  int size() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  Param& operator[](int i) { return items_[i]; }
  const Param& operator[](int i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // The first parameter of that name, letter case ignored; null when none.
  Param* Find(std::string_view name);
  const Param* Find(std::string_view name) const;

  // Sets the value of every parameter of that name. Returns false when none has it.
  bool SetValue(std::string_view name, const Variant& value);

 private:
  std::vector<Param> items_;
};

// An SQL text with its parameter markers taken out.
struct ParsedSql {
  // The text for the engine: each marker replaced by "?", each doubled colon
  // by one colon; everything else unchanged.
  std::string text;
  std::vector<std::string> names;  // one per marker, in order
};

// Finds the parameters of `sql`. Outside quoted literals (between double
// quotes, single quotes or backquotes) a colon followed by a name marks a
// parameter. The name runs up to the next blank, comma, semicolon, ")", CR or
// LF, or to the end of the text; a quoted part of the name may contain these.
// A doubled colon stands for one literal colon and marks nothing; a colon with
// no name after it stays as it is.
ParsedSql ParseSqlParams(std::string_view sql);

// The parameter list for a new text: the names of `parsed`, each taking the
// value of the first parameter of the same name (case ignored) in `old`.
Params RebuildParams(const ParsedSql& parsed, const Params& old);

}  // namespace dravel
