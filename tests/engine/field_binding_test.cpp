// Declared fields: a query that declares its fields delivers exactly those,
// bound at each open to the result columns of their names.
#include <gtest/gtest.h>

#include "engine/query.h"
#include "engine/session.h"
#include "engine_fixture.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

// Builds one entry of a declared layout. `read_only` keeps its default here, because after an open
// that mark comes from the result column, which ReadOnlyMarksComeFromTheColumns checks.
FieldDef Declared(const char* name, FieldKind kind, int size, std::string origin) {
  FieldDef f;
  f.name = name;
  f.kind = kind;
  f.size = size;
  f.origin = std::move(origin);
  return f;
}

// A cut-down B0 layout: the shapes of the real one (both origin forms, a
// memo declared 15 wide, a picture, a date, a truth value, W1 and W3).
std::vector<FieldDef> B0Layout() {
  // The order matters: after an open, field indexes and row values follow this list whatever the
  // column order of the SELECT. P0 is field 0, P14 is 4, W1 is 7 and W3 is 8, and the tests below
  // use those positions directly.
  return {Declared("P0", FieldKind::kFloat, 0, "\"B0.DB\".P0"),
          Declared("P1", FieldKind::kString, 15, "\"B0.DB\".P1"),
          Declared("P2", FieldKind::kString, 15, "\"B0.DB\".P2"),
          Declared("P9", FieldKind::kDate, 0, "\"B0.DB\".P9"),
          Declared("P14", FieldKind::kMemo, 15, "\"B0.DB\".P14"),
          Declared("P33", FieldKind::kGraphic, 0, "\"B0.DB\".P33"),
          Declared("P48", FieldKind::kBoolean, 0, "\"B0.DB\".P48"),
          Declared("W1", FieldKind::kString, 20, "DB.\"B0.DB\".W1"),
          Declared("W3", FieldKind::kString, 20, "DB.\"B0.DB\".W3")};
}

// DOLG is declared Integer while SetUp makes its column SMALLINT, so even a plain SELECT * on FIN
// binds a field to a narrower column.
std::vector<FieldDef> FinLayout() {
  return {Declared("P0", FieldKind::kInteger, 0, "DB.\"FIN.DB\".P0"),
          Declared("DOLG", FieldKind::kInteger, 0, "DB.\"FIN.DB\".DOLG"),
          Declared("OKL", FieldKind::kCurrency, 0, "DB.\"FIN.DB\".OKL"),
          Declared("N1", FieldKind::kCurrency, 0, "DB.\"FIN.DB\".N1"),
          Declared("PRIM", FieldKind::kString, 8, "DB.\"FIN.DB\".PRIM")};
}

// The names of B0Layout from last to first. Binding by position would pair the Float field P0 with
// the text column W3, so a query over this list opens only if columns are found by name.
const char* kB0Reversed = "W3, W1, P48, P33, P14, P9, P2, P1, P0";

// Every test starts from the same two tables, filled through `session_`. The queries are local to
// the test bodies, so they are gone before the session is.
class FieldBindingTest : public testing::EngineTest {
 protected:
  // The base SetUp has to run first: it registers the alias DB, which the statements below name.
  void SetUp() override {
    EngineTest::SetUp();
    // Columns in another order than declared, some wider, with extras the
    // layouts do not name.
    session_.Execute("DB",
                     "CREATE TABLE B0 (EXTRA INTEGER, W3 VARCHAR(20), P1 VARCHAR(40), P0 FLOAT, P2 VARCHAR(15), "
                     "P9 DATE, P14 MEMO TEXT(240), P33 GRAPHIC, P48 BOOLEAN, W1 VARCHAR(30), MONEY CURRENCY, "
                     "STAMP TIMESTAMP, COUNT16 SMALLINT, BIG BIGINT, PIC BLOB, FLAG INTEGER)");
    // The full row, picked elsewhere with P0 = 1.5. Its P1 has 30 characters, twice the declared
    // 15, and its BIG of 5000000000 is above 2147483647, the largest 32-bit integer.
    session_.Execute("DB",
                     "INSERT INTO B0 VALUES (7, 'w3', 'A surname of thirty characters', 1.5, 'Ivan', '2001-02-03', "
                     "'memo text', x'89504E47', 1, 'w1', 12.25, '2024-05-06 07:08:09', 300, 5000000000, x'C0E1', 1)");
    // Only P0 and P1 are given, so the other columns are null. With P0 = 2 this row comes first
    // under ORDER BY P0 DESC.
    session_.Execute("DB", "INSERT INTO B0 (P0, P1) VALUES (2, 'second')");
    session_.Execute("DB",
                     "CREATE TABLE FIN (P0 INTEGER, DOLG SMALLINT, OKL CURRENCY, N1 CURRENCY, PRIM VARCHAR(8), "
                     "RATE FLOAT, BIG BIGINT)");
    session_.Execute("DB", "INSERT INTO FIN VALUES (1, 2, 100.5, 3.25, 'paid', 0.5, 70000)");
  }

  // Returns the query still closed, so that a failing bind shows in the test's own Open. The name
  // given here becomes the prefix of the error messages.
  std::unique_ptr<Query> Make(const std::string& name, const std::string& sql, std::vector<FieldDef> declared,
                              bool live = true) {
    auto q = std::make_unique<Query>(session_, name);
    q->set_database_name("DB");
    q->set_request_live(live);
    q->SetDeclaredFields(std::move(declared));
    q->SetSqlText(sql);
    return q;
  }
  std::unique_ptr<Query> AdHoc(const std::string& sql, bool live = true) {
    return Make("AdHocQuery", sql, B0Layout(), live);
  }
  std::unique_ptr<Query> Fin(const std::string& sql) { return Make("QueryFIN", sql, FinLayout()); }

  // An empty result means that the open succeeded, and the query is then left open for further
  // checks. An exception of another type is not caught and fails the test.
  static std::string OpenError(Query& q) {
    try {
      q.Open();
    } catch (const DatabaseError& e) {
      return e.what();
    }
    return "";
  }

  static std::vector<std::string> Names(const Query& q) {
    std::vector<std::string> names;
    for (const FieldDef& f : q.fields()) names.push_back(f.name);
    return names;
  }

  Session session_;
};

// Which texts bind and which fail, and with what.
TEST_F(FieldBindingTest, OpenBindsOrFailsNamingTheFirstBadField) {
  struct Case {
    const char* query;  // "AdHocQuery" or "QueryFIN"
    std::string sql;
    std::string error;  // empty: binds
  };
  // Fields are checked in declared order, so SELECT P0, P1 reports P2 although six more are absent
  // too. Extra columns such as DOUBLED are ignored. Kinds need not be equal: a currency column
  // serves a Float field, a timestamp a Date, a blob a Memo and a BIGINT an Integer. An integer
  // does not serve a Boolean, a string does not serve a Memo, and a float does not serve an
  // Integer.
  const Case cases[] = {
      {"AdHocQuery", "SELECT * FROM B0", ""},
      {"AdHocQuery", std::string("SELECT ") + kB0Reversed + " FROM B0", ""},
      {"AdHocQuery", "select p0, P1 as p1, p2, p9, p14, p33, p48, w1, w3 from b0", ""},
      {"AdHocQuery", "SELECT MONEY AS P0, P1, P2, P9, P14, P33, P48, W1, W3 FROM B0", ""},
      {"AdHocQuery", "SELECT P0, P1, P2, STAMP AS P9, PIC AS P14, P14 AS P33, P48, W1, W3 FROM B0", ""},
      {"AdHocQuery", "SELECT P0, P1 FROM B0", "AdHocQuery: Field 'P2' not found"},
      {"AdHocQuery", "SELECT P0, P1, P2, P9, P14, P33, P48, W1 FROM B0", "AdHocQuery: Field 'W3' not found"},
      {"AdHocQuery", "SELECT P0, P1, P2, P9, P14, P33, FLAG AS P48, W1, W3 FROM B0",
       "AdHocQuery: Type mismatch for field 'P48', expecting: Boolean actual: Integer"},
      {"AdHocQuery", "SELECT P0, P1, P2, P9, P1 AS P14, P33, P48, W1, W3 FROM B0",
       "AdHocQuery: Type mismatch for field 'P14', expecting: Memo actual: String"},
      {"AdHocQuery", "SELECT P0, P9 AS P1, P2, P9, P14, P33, P48, W1, W3 FROM B0",
       "AdHocQuery: Type mismatch for field 'P1', expecting: String actual: Date"},
      {"QueryFIN", "SELECT * FROM FIN", ""},
      {"QueryFIN", "SELECT *, P0 * 2 AS DOUBLED, 'x' AS NOTE FROM FIN", ""},
      {"QueryFIN", "SELECT BIG AS P0, DOLG, OKL, RATE AS N1, PRIM FROM FIN", ""},
      {"QueryFIN", "SELECT RATE AS P0, DOLG, OKL, N1, PRIM FROM FIN",
       "QueryFIN: Type mismatch for field 'P0', expecting: Integer actual: Float"},
      {"QueryFIN", "SELECT P0, DOLG, PRIM AS OKL, N1, PRIM FROM FIN",
       "QueryFIN: Type mismatch for field 'OKL', expecting: Currency actual: String"},
      {"QueryFIN", "SELECT MAX(P0) FROM FIN", "QueryFIN: Field 'P0' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    std::unique_ptr<Query> q = std::string(c.query) == "AdHocQuery" ? AdHoc(c.sql) : Fin(c.sql);
    EXPECT_EQ(OpenError(*q), c.error);
    // A bound result has as many fields and row values as were declared, so columns like EXTRA or
    // NOTE must not show up in either. A failed one must leave no fields behind.
    if (c.error.empty()) {
      std::vector<std::string> expected;
      for (const FieldDef& f : q->declared_fields()) expected.push_back(f.name);
      EXPECT_EQ(Names(*q), expected);
      EXPECT_EQ(q->row().size(), expected.size());
    } else {
      EXPECT_FALSE(q->active());
      EXPECT_TRUE(q->fields().empty());
    }
  }
}

TEST_F(FieldBindingTest, ReversedColumnsDeliverTheDeclaredOrderWithTheirValues) {
  auto q = AdHoc(std::string("SELECT ") + kB0Reversed + " FROM B0 ORDER BY P0 DESC");
  q->Open();
  const std::vector<FieldDef> want = B0Layout();
  ASSERT_EQ(q->fields().size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(q->fields()[i].name, want[i].name);
    EXPECT_EQ(q->fields()[i].kind, want[i].kind);
    EXPECT_EQ(q->fields()[i].origin, want[i].origin);
    EXPECT_FALSE(q->fields()[i].read_only);
  }
  // The index is the place in the declared layout, not in the SELECT, where W1 stands second.
  // Letter case does not matter, and a table column that is not among the fields gives -1.
  EXPECT_EQ(q->FieldIndex("w1"), 7);
  EXPECT_EQ(q->FieldIndex("EXTRA"), -1);

  // The row with P0 = 2, whose columns after P1 were left out of the INSERT and arrive as nulls of
  // the declared fields.
  const std::vector<Variant> first = {Variant::Double(2),    Variant::String("second"), Variant::Null(),
                                      Variant::Null(),       Variant::Null(),           Variant::Null(),
                                      Variant::Null(),       Variant::Null(),           Variant::Null()};
  EXPECT_EQ(q->row(), first);
  q->Next();
  ASSERT_FALSE(q->eof());
  const ByteArray picture = {0x89, 'P', 'N', 'G'};
  const std::vector<Variant> second = {
      Variant::Double(1.5),         Variant::String("A surname of thirty characters"),
      Variant::String("Ivan"),      Variant::Date(36925),  // 2001-02-03
      Variant::String("memo text"), Variant::Bytes(picture),
      Variant::Boolean(true),       Variant::String("w1"),
      Variant::String("w3")};
  EXPECT_EQ(q->row(), second);
  q->Next();
  EXPECT_TRUE(q->eof());
}

TEST_F(FieldBindingTest, DeclaredWidthsStandAndBlobsTakeTheColumnsSize) {
  auto q = AdHoc("SELECT * FROM B0");
  q->Open();
  const auto& f = q->fields();
  // String fields keep the width they were declared with, while the memo takes 240 from its
  // column's type. The graphic column gives no width, so its size stays 0.
  EXPECT_EQ(f[q->FieldIndex("P1")].size, 15);    // the column is 40 wide
  EXPECT_EQ(f[q->FieldIndex("W1")].size, 20);    // the column is 30 wide
  EXPECT_EQ(f[q->FieldIndex("W3")].size, 20);
  EXPECT_EQ(f[q->FieldIndex("P14")].size, 240);  // declared 15
  EXPECT_EQ(f[q->FieldIndex("P33")].size, 0);
  // A text wider than its declared field is delivered whole, never cut.
  q->Close();
  q->SetSqlText("SELECT * FROM B0 WHERE P0 = 1.5");
  q->Open();
  EXPECT_EQ(q->value(q->FieldIndex("P1")), Variant::String("A surname of thirty characters"));
}

// Values come in the declared field's kind, whatever the column's.
TEST_F(FieldBindingTest, ValuesTakeTheDeclaredKind) {
  // P0 in the WHERE clause is the table's column, not the alias given to MONEY: SQLite looks for a
  // column name before a result alias. The row is therefore found by 1.5 while field P0 delivers
  // 12.25.
  auto b0 = AdHoc("SELECT MONEY AS P0, P1, P2, STAMP AS P9, PIC AS P14, P14 AS P33, P48, W1, W3 FROM B0 "
                  "WHERE P0 = 1.5");
  b0->Open();
  EXPECT_EQ(b0->value(0), Variant::Double(12.25));                  // currency column, Float field
  EXPECT_EQ(b0->value(3), Variant::Date(45418));                    // 2024-05-06, the time dropped
  EXPECT_EQ(b0->value(4), Variant::String(std::string("\xC0\xE1")));  // blob bytes as the memo's text
  EXPECT_EQ(b0->value(5), Variant::Bytes(ByteArray{'m', 'e', 'm', 'o', ' ', 't', 'e', 'x', 't'}));

  // The 70000 in BIG would not fit 16 bits but fits the 32-bit Integer field, so the wider column
  // binds and its value passes.
  auto fin = Fin("SELECT BIG AS P0, DOLG, OKL, RATE AS N1, PRIM FROM FIN");
  fin->Open();
  EXPECT_EQ(fin->value(0), Variant::Integer(70000));   // BIGINT column, Integer field
  EXPECT_EQ(fin->value(1), Variant::Integer(2));       // SMALLINT column, Integer field
  EXPECT_EQ(fin->value(2), Variant::Currency(100.5));
  EXPECT_EQ(fin->value(3), Variant::Currency(0.5));    // FLOAT column, Currency field
  EXPECT_EQ(fin->fields()[0].kind, FieldKind::kInteger);
}

TEST_F(FieldBindingTest, AnIntegerOutsideTheFieldsRangeFailsTheOpen) {
  // This reads B0 under the FIN layout by means of aliases. The kinds all bind, since BIGINT may
  // serve an Integer field; it is the value 5000000000 of the first row that does not fit, and the
  // open itself reports it.
  auto q = Fin("SELECT BIG AS P0, COUNT16 AS DOLG, MONEY AS OKL, MONEY AS N1, P1 AS PRIM FROM B0 WHERE P0 = 1.5");
  EXPECT_EQ(OpenError(*q), "QueryFIN: Value 5000000000 of field 'P0' is out of range");
  EXPECT_FALSE(q->active());
}

TEST_F(FieldBindingTest, CyrillicNamesBindWithoutRegardToCase) {
  session_.Execute("DB", W1251("CREATE TABLE K (имя VARCHAR(10))"));
  session_.Execute("DB", "INSERT INTO K VALUES ('x')");
  // The column is created in lower case and declared in upper case. SQLite folds only ASCII
  // letters by itself, so the match has to fold Cyrillic too. The field then carries the declared
  // spelling.
  auto q = Make("Q", "SELECT * FROM K", {Declared(W1251("ИМЯ").c_str(), FieldKind::kString, 10, "")});
  q->Open();
  ASSERT_EQ(q->fields().size(), 1u);
  EXPECT_EQ(q->fields()[0].name, W1251("ИМЯ"));
  EXPECT_EQ(q->value(0), Variant::String("x"));
}

TEST_F(FieldBindingTest, AFailedBindingLeavesTheQueryClosedWithItsText) {
  auto q = AdHoc("SELECT P0, P1 FROM B0");
  const std::string text = q->SqlText();
  // The second round shows that the first failure left nothing half open that would change the
  // outcome.
  for (int attempt = 0; attempt < 2; ++attempt) {  // every later open fails the same way
    EXPECT_EQ(OpenError(*q), "AdHocQuery: Field 'P2' not found");
    EXPECT_FALSE(q->active());
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->SqlText(), text);
  }
  // The declared layout outlives the change of text: a SELECT * that offers every name binds all
  // nine fields.
  q->SetSqlText("SELECT * FROM B0");
  EXPECT_EQ(OpenError(*q), "");
  EXPECT_EQ(q->field_count(), 9);
}

// Read-only marks are the columns': an expression, or a query that is not live.
TEST_F(FieldBindingTest, ReadOnlyMarksComeFromTheColumns) {
  // P0 + 0 has the right name and kind, so it binds, but it cannot be written back. Only that
  // field becomes read-only; P1 beside it stays writable.
  auto expression = AdHoc("SELECT P0 + 0 AS P0, P1, P2, P9, P14, P33, P48, W1, W3 FROM B0");
  expression->Open();
  EXPECT_TRUE(expression->fields()[0].read_only);
  EXPECT_FALSE(expression->fields()[1].read_only);
  EXPECT_EQ(expression->fields()[0].origin, "\"B0.DB\".P0");  // the declared origin stays

  auto copy = AdHoc("SELECT * FROM B0", /*live=*/false);
  copy->Open();
  for (const FieldDef& f : copy->fields()) EXPECT_TRUE(f.read_only) << f.name;
}

// Rows appended through a bound result go to the bound columns.
TEST_F(FieldBindingTest, AppendWritesTheBoundColumns) {
  auto q = AdHoc(std::string("SELECT ") + kB0Reversed + " FROM B0");
  q->Open();
  ASSERT_TRUE(q->can_modify());
  // Values go by declared position, not by the reversed SELECT. The eighth value lands in W1, and
  // W3, for which none is given, stays null.
  q->AppendRecord({Variant::Double(3), Variant::String("p1"), Variant(), Variant(), Variant(), Variant(), Variant(),
                   Variant::String("w1 new")});
  // A separate connection reads the file, so the row must already be committed. W3 needs the
  // ifnull because joining a null with || would make the whole text null.
  testing::RawDb raw(DbFile());
  EXPECT_EQ(raw.Text("SELECT P1 || '/' || W1 || '/' || ifnull(W3, '-') FROM B0 WHERE P0 = 3"), "p1/w1 new/-");
}

}  // namespace
}  // namespace dravel
