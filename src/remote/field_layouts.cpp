/*
 * Declares the fields of two queries as compact rows and expands them into FieldDef lists. Build
 * copies name, kind and size, and derives each origin by putting a prefix before the name.
 * ResolveUpdateTarget later takes that origin apart to find the column an edit is written to. Each
 * list is built on first use and then shared, read-only, by all server objects.
 */
#include "remote/field_layouts.h"

#include <string_view>

namespace dravel {
namespace {

struct Decl {
  std::string_view name;
  FieldKind kind;
  // Given for strings and memos; the other kinds in both tables carry 0.
  int size;
};

constexpr FieldKind F = FieldKind::kFloat, S = FieldKind::kString, D = FieldKind::kDate, M = FieldKind::kMemo,
                    G = FieldKind::kGraphic, B = FieldKind::kBoolean, I = FieldKind::kInteger,
                    C = FieldKind::kCurrency;

// The first short_form_count rows get short_prefix and the rest long_prefix. The split goes by
// position alone, so a row inserted among the first ones needs the count raised too, or the last
// short row changes its form.
std::vector<FieldDef> Build(std::initializer_list<Decl> decls, int short_form_count, std::string_view short_prefix,
                            std::string_view long_prefix) {
  std::vector<FieldDef> fields;
  int row = 0;
  for (const auto& d : decls) {
    FieldDef f;
    f.name = std::string(d.name);
    f.kind = d.kind;
    f.size = d.size;
    // With a count of 40, P73 is row 39 and becomes "B0.DB".P73, while W1 is row 40 and becomes
    // DB."B0.DB".W1. The quotes keep B0.DB together as one part, and its dot tells
    // ResolveUpdateTarget that a table file is named. Unquoted, the part before the column would
    // be DB, which would be compared with the query's table.
    f.origin = std::string(row < short_form_count ? short_prefix : long_prefix) + f.name;
    fields.push_back(std::move(f));
    ++row;
  }
  return fields;
}

}  // namespace

// The order of the rows is the order clients see, so it is part of the interface, and so is the
// place of P48 between P70 and P71.
const std::vector<FieldDef>& AdHocQueryFields() {
  // Memo fields declare 15; the size is replaced at each open by the column's.
  static const std::vector<FieldDef> fields = Build(
      {
          {"P0", F, 0},      {"P1", S, 15},     {"P2", S, 15},     {"P3", S, 15},     {"P4", F, 0},
          {"P5", F, 0},      {"P6", F, 0},      {"P7", F, 0},      {"P8", S, 4},      {"P9", D, 0},
          {"P10", F, 0},     {"P11", S, 15},    {"P12", F, 0},     {"P13", F, 0},     {"P14", M, 15},
          {"P15", F, 0},     {"P16", S, 10},    {"P17", D, 0},     {"P18", F, 0},     {"P19", S, 10},
          {"P20", D, 0},     {"P21", D, 0},     {"P22", D, 0},     {"P23", D, 0},     {"P24", F, 0},
          {"P25", F, 0},     {"P26", F, 0},     {"P27", S, 10},    {"P28", S, 15},    {"P29", M, 15},
          {"P30", M, 15},    {"P31", S, 14},    {"P32", F, 0},     {"P33", G, 0},     {"P34", D, 0},
          {"P70", F, 0},     {"P48", B, 0},     {"P71", F, 0},     {"P72", F, 0},     {"P73", F, 0},
          {"W1", S, 20},     {"W3", S, 20},     {"SIFR", F, 0},    {"GRAFIK", S, 70}, {"SAN", S, 140},
          {"P82", F, 0},     {"P92", F, 0},     {"P83", F, 0},     {"P93", F, 0},     {"P95", F, 0},
          {"W2", S, 40},     {"WNE", S, 1},     {"R1", F, 0},      {"R2", F, 0},      {"R3", F, 0},
          {"II", S, 1},      {"SAN1", S, 140},  {"SAN2", S, 140},  {"SAN3", S, 140},  {"SAN4", S, 140},
          {"SAN5", S, 140},  {"SAN6", S, 140},  {"SAN7", S, 140},  {"SAN8", S, 140},  {"SAN9", S, 140},
          {"SAN10", S, 140}, {"SAN11", S, 140}, {"SAN12", S, 140}, {"SAN13", S, 140}, {"SAN14", S, 140},
          {"SAN15", S, 140}, {"SAN16", S, 140}, {"SAN17", S, 140}, {"SAN18", S, 140}, {"SAN19", S, 140},
          {"SAN20", S, 140}, {"SAN21", S, 140}, {"SAN22", S, 140}, {"SAN23", S, 140}, {"SAN24", S, 140},
          {"SAN25", S, 140}, {"SAN26", S, 140}, {"SAN27", S, 140}, {"SAN28", S, 140}, {"SAN29", S, 140},
          {"SAN30", S, 140}, {"SAN31", S, 140}, {"SAN32", S, 140}, {"SAN33", S, 140}, {"SAN34", S, 140},
          {"SAN35", S, 140}, {"SAN36", S, 140}, {"SAN37", S, 140}, {"SAN38", S, 140}, {"SAN39", S, 140},
          {"SAN40", S, 140}, {"SAN41", S, 140}, {"SAN42", S, 140}, {"SAN43", S, 140}, {"SAN44", S, 140},
          {"SAN45", S, 140}, {"SAN46", S, 140}, {"SAN47", S, 140}, {"SAN48", S, 140}, {"SAN49", S, 140},
          {"SAN50", S, 140}, {"SAN51", S, 140}, {"SAN52", S, 140}, {"P00", F, 0},    {"MAX1", F, 0},
          {"MAX2", F, 0},
      },
      40, "\"B0.DB\".", "DB.\"B0.DB\".");
  return fields;
}

// A count of 0 gives every row the long form, as in DB."FIN.DB".N1, and leaves the empty short
// prefix unused. The numbering has a gap: N13 follows N11.
const std::vector<FieldDef>& QueryFinFields() {
  static const std::vector<FieldDef> fields = Build(
      {
          {"P0", I, 0},  {"DOLG", I, 0}, {"KWO", I, 0},  {"RASR", I, 0}, {"OKL", C, 0}, {"N1", C, 0},
          {"N2", C, 0},  {"N3", C, 0},   {"N4", C, 0},   {"N5", C, 0},   {"N6", C, 0},  {"N7", C, 0},
          {"N8", C, 0},  {"N9", C, 0},   {"MF", C, 0},   {"MFS", C, 0},  {"PRIM", S, 8}, {"N10", C, 0},
          {"N11", C, 0}, {"N13", C, 0},  {"N14", C, 0},  {"DOC", S, 255},
      },
      0, "", "DB.\"FIN.DB\".");
  return fields;
}

}  // namespace dravel
