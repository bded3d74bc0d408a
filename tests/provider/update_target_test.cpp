/*
 * Checks the path from a query's text and field list to the SQL of one row change. A table name is
 * found in the text, each field's origin is matched against a table to give a column name, and the
 * statement is built from those columns. An empty column name marks a field that has no column in
 * the table. Columns, fields and a change's old and new values correspond by position, so the
 * statement tests pass the same field list to both calls.
 */
#include "provider/update_target.h"

#include <gtest/gtest.h>

#include "platform/cp1251.h"
#include "platform/errors.h"
#include "engine/quote_identifier.h"
#include "provider/update_sql.h"

namespace dravel {
namespace {

// The name comes back without its quotes, brackets or backquotes and without a schema prefix:
// main.S4 gives S4. Of several tables in a join or comma list, the first one counts.
TEST(FirstTableAfterFrom, NamesTheTableThatReceivesEdits) {
  struct Case {
    std::string sql;
    std::string table;
  };
  // A FROM inside a literal, a quoted name or a comment does not count, nor does one in a subquery
  // of the select list: the S7 case passes over B0. A subquery standing after the main FROM does
  // count, and gives its own table, S8.
  const Case cases[] = {
      {"SELECT * FROM B0", "B0"},
      {"SELECT *\r\nFROM S11;\r\n", "S11"},
      {"SELECT *  FROM UplanZ U1,Uplan U\r\nWHERE U.SSS=U1.SSS and U.GOD=U1.GOD and \r\nU.NN=U1.NN\r\n", "UplanZ"},
      {"select * from uplan as u where u.x = 1", "uplan"},
      {"SELECT * FROM \"My Table\" t", "My Table"},
      {"SELECT * FROM [S 2]", "S 2"},
      {"SELECT * FROM `S3`", "S3"},
      {"SELECT * FROM main.S4 ORDER BY P0", "S4"},
      {"SELECT 'FROM X' AS a, \"FROM\" FROM S5", "S5"},
      {"SELECT -- FROM X\r\n* /* FROM Y */ FROM S6", "S6"},
      {"SELECT (SELECT MAX(P0) FROM B0) AS m FROM S7", "S7"},
      {"SELECT * FROM (SELECT * FROM S8) q", "S8"},
      {"SELECT * FROM S9 JOIN S10 ON S9.P0 = S10.P0", "S9"},
      {W1251("SELECT * FROM Студенты"), W1251("Студенты")},
      {"DELETE FROM S1 WHERE P0 = 1", "S1"},
  };
  for (const Case& c : cases) {
    auto table = FirstTableAfterFrom(c.sql);
    ASSERT_TRUE(table) << c.sql;
    EXPECT_EQ(*table, c.table) << c.sql;
  }
  // Text that names no table gives an empty result, not an exception. In "(1)" the parenthesis
  // holds no FROM of its own to go on with.
  for (const char* sql : {"", "SELECT 1", "SELECT * FROM", "SELECT * FROM (1)", "SELECT 'FROM S1'"}) {
    EXPECT_FALSE(FirstTableAfterFrom(sql)) << sql;
  }
}

// A dot within quotes belongs to the name; split there, "B0.DB".P0 would give three parts instead
// of a table and a column. A doubled quote inside a quoted part stands for one quote.
TEST(OriginParts, QuotedPartsKeepTheirDots) {
  EXPECT_EQ(OriginParts("\"B0.DB\".P0"), (std::vector<std::string>{"B0.DB", "P0"}));
  EXPECT_EQ(OriginParts("DB.\"B0.DB\".W1"), (std::vector<std::string>{"DB", "B0.DB", "W1"}));
  EXPECT_EQ(OriginParts("\"a\"\"b\".c"), (std::vector<std::string>{"a\"b", "c"}));
  EXPECT_EQ(OriginParts("S1.NAME"), (std::vector<std::string>{"S1", "NAME"}));
}

// The table part matches without regard to case or the .DB ending, so "b0.db" is B0. ALIAS gets
// its real column REAL, and SSS_1 gets none because it comes from Uplan. Without an origin,
// writable NAME falls back to its field name, while read-only MAX(P0) gets none.
TEST(ResolveUpdateTarget, ColumnsComeFromOriginsOfTheTableOnly) {
  std::vector<FieldDef> fields = {
      {"P0", FieldKind::kFloat, 0, false, "\"B0.DB\".P0"},    {"W1", FieldKind::kString, 20, false, "DB.\"b0.db\".W1"},
      {"ALIAS", FieldKind::kInteger, 0, false, "B0.REAL"},   {"SSS_1", FieldKind::kInteger, 0, false, "Uplan.SSS"},
      {"NAME", FieldKind::kString, 10, false, ""},           {"MAX(P0)", FieldKind::kFloat, 0, true, ""},
      {"COL", FieldKind::kInteger, 0, false, "COL"}};
  UpdateTarget target = ResolveUpdateTarget("B0", fields);
  EXPECT_EQ(target.columns, (std::vector<std::string>{"P0", "W1", "REAL", "", "NAME", "", "COL"}));
}

TEST(BuildUpdateStatement, WhereAllWithNullsAndOnlyChangedWritableColumns) {
  std::vector<FieldDef> fields = {{"ID", FieldKind::kAutoInc, 0, true, "T.ID"},
                                  {"NAME", FieldKind::kString, 10, false, "T.NAME"},
                                  {"SUM", FieldKind::kFloat, 0, false, "T.SUM"},
                                  {"NOTE", FieldKind::kMemo, 0, false, "T.NOTE"},
                                  {"RO", FieldKind::kInteger, 0, true, "T.RO"}};
  UpdateTarget target = ResolveUpdateTarget("T", fields);
  DeltaChange modify;
  modify.kind = ChangeKind::kModify;
  modify.old_values = {Variant::Integer(1), Variant::Null(), Variant::Double(2.5), Variant::String("n"),
                       Variant::Integer(7)};
  // An empty Variant means the field is unchanged, so SUM stays out of SET; Null is a new value,
  // so NOTE is set to NULL. ID and RO have new values too, but are read-only.
  modify.new_values = {Variant::Integer(9), Variant::String("x"), Variant(), Variant::Null(), Variant::Integer(8)};
  auto update = BuildUpdateStatement(target, fields, modify);
  ASSERT_TRUE(update);
  // WHERE compares the old values, read-only fields included, but leaves out the memo NOTE. A null
  // old value needs IS NULL, since "= NULL" matches no row in SQL.
  EXPECT_EQ(update->sql,
            "UPDATE \"T\" SET \"NAME\" = ?, \"NOTE\" = ? WHERE \"ID\" = ? AND \"NAME\" IS NULL AND \"SUM\" = ? "
            "AND \"RO\" = ?");
  // Values follow the placeholders, SET first and then WHERE. The new null of NOTE is bound, but
  // the old null of NAME has no placeholder, which makes five values.
  EXPECT_EQ(update->values, (std::vector<Variant>{Variant::String("x"), Variant::Null(), Variant::Integer(1),
                                                  Variant::Double(2.5), Variant::Integer(7)}));
  // Kinds run parallel to the values, so even a null keeps the type of its field.
  EXPECT_EQ(update->kinds, (std::vector<FieldKind>{FieldKind::kString, FieldKind::kMemo, FieldKind::kAutoInc,
                                                   FieldKind::kFloat, FieldKind::kInteger}));

  modify.new_values = {Variant::Integer(9), Variant(), Variant(), Variant(), Variant::Integer(8)};
  EXPECT_FALSE(BuildUpdateStatement(target, fields, modify)) << "only read-only fields changed";

  DeltaChange insert;
  insert.kind = ChangeKind::kInsert;
  // The null SUM is left out of the INSERT, so its column takes the default, while the empty
  // string of NOTE is written. The quote in a"b stays in the bound value and never enters the SQL.
  insert.new_values = {Variant::Integer(1), Variant::String("a\"b"), Variant::Null(), Variant::String(""),
                       Variant::Integer(3)};
  auto sql = BuildUpdateStatement(target, fields, insert);
  ASSERT_TRUE(sql);
  EXPECT_EQ(sql->sql, "INSERT INTO \"T\" (\"NAME\", \"NOTE\") VALUES (?, ?)");

  DeltaChange erase;
  erase.kind = ChangeKind::kDelete;
  erase.old_values = modify.old_values;
  EXPECT_EQ(BuildUpdateStatement(target, fields, erase)->sql,
            "DELETE FROM \"T\" WHERE \"ID\" = ? AND \"NAME\" IS NULL AND \"SUM\" = ? AND \"RO\" = ?");
}

TEST(ResolveUpdateTarget, DeclaredOriginsKeepTheirColumnsOnAnotherTable) {
  // A client pointed AdHocQuery at a copy of B0: the declared origins still
  // name B0.DB, and their columns are those of the copy.
  std::vector<FieldDef> fields = {{"P0", FieldKind::kFloat, 0, false, "\"B0.DB\".P0"},
                                  {"W1", FieldKind::kString, 20, false, "DB.\"B0.DB\".W1"},
                                  {"SSS", FieldKind::kInteger, 0, false, "Uplan.SSS"}};
  // No origin names B0COPY, yet the B0.DB fields keep their columns; the Uplan field still gets
  // none.
  UpdateTarget target = ResolveUpdateTarget("B0COPY", fields);
  EXPECT_EQ(target.columns, (std::vector<std::string>{"P0", "W1", ""}));
}

TEST(BuildUpdateStatement, NeverTouchesRowsItCannotLocateOrWriteNothing) {
  // Every field is a column of another table of a join.
  std::vector<FieldDef> fields = {{"A", FieldKind::kInteger, 0, false, "Other.A"},
                                  {"B", FieldKind::kString, 5, false, "Other.B"}};
  // Both columns come out empty, which leaves nothing to build a condition or a value list from.
  UpdateTarget target = ResolveUpdateTarget("T", fields);
  DeltaChange erase;
  erase.kind = ChangeKind::kDelete;
  erase.old_values = {Variant::Integer(1), Variant::String("x")};
  EXPECT_THROW(BuildUpdateStatement(target, fields, erase), Error) << "a DELETE without WHERE";

  DeltaChange modify = erase;
  modify.kind = ChangeKind::kModify;
  // A is writable and changed but has no column, so the change fails by name instead of being
  // dropped. A change to read-only fields alone gives an empty result.
  modify.new_values = {Variant::Integer(2), Variant()};
  try {
    BuildUpdateStatement(target, fields, modify);
    FAIL() << "a change that reaches no column";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Field 'A' cannot be modified");
  }

  DeltaChange insert;
  insert.kind = ChangeKind::kInsert;
  insert.new_values = {Variant::Integer(1), Variant::String("x")};
  EXPECT_THROW(BuildUpdateStatement(target, fields, insert), Error) << "a row of defaults nobody asked for";

  // A row of a read-only result cannot be inserted either.
  std::vector<FieldDef> read_only = {{"A", FieldKind::kInteger, 0, true, "T.A"}};
  // Here the column belongs to T, but the field is read-only, so the INSERT again has nothing to
  // fill.
  EXPECT_THROW(BuildUpdateStatement(ResolveUpdateTarget("T", read_only), read_only, insert), Error);
}

}  // namespace
}  // namespace dravel
