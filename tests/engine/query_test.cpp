/*
 * Runs queries against temporary SQLite databases and checks the whole path from the SQL text to
 * typed rows. A test creates its tables through the shared session, gets a closed query from
 * `Make`, opens it and steps with Next until eof. The result's kinds, widths, origins and
 * read-only marks are compared with the declared column types or, for expressions, with the values
 * found. Text in Variants is CP1251 while the file holds UTF-8, which is why expected Cyrillic
 * values are wrapped in W1251. Where the stored form or a lasting effect matters, a RawDb
 * connection reads the file beside the session.
 */
#include "engine/query.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "engine/session.h"
#include "engine_fixture.h"
#include "error_of.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

using test_support::ErrorOf;

// Also the base of UpdatableTest, which adds a parameter to the same session and `Make`.
class QueryTest : public testing::EngineTest {
 protected:
  // A query on DB with `sql`, live or not.
  std::unique_ptr<Query> Make(const std::string& sql, bool live = true, const std::string& alias = "DB") {
    // The query comes back closed, so a test can still declare fields or set parameter values. Its
    // name "Q" is the prefix expected in the error messages below.
    auto q = std::make_unique<Query>(session_, "Q");
    q->set_database_name(alias);
    q->set_request_live(live);
    q->SetSqlText(sql);
    return q;
  }

  // Built with the fixture, before SetUp registers the aliases, which works because an alias is
  // named only when a statement runs. As a member of the derived class it is destroyed before the
  // base's temporary directory.
  Session session_;
};

// The text of a field straight from the database's buffer: the UTF-8 bytes
// of the stored text, whatever the result's shape (live results carry the row
// id in a column of their own, declared fields stand in another order).
TEST_F(QueryTest, TextUtf8GivesTheStoredBytesOfTheRightColumn) {
  session_.Execute("DB", "CREATE TABLE T (K INTEGER, P1 VARCHAR(30), M MEMO)");
  // The parameter is handed over in CP1251 and stored as UTF-8. The expectations below therefore
  // use the bare literal, without W1251.
  session_.Execute("DB", "INSERT INTO T VALUES (1, ?, NULL)", {Variant::String(W1251("Ёлка №5"))});
  session_.Execute("DB", "INSERT INTO T VALUES (2, '', 'memo')");
  struct Case {
    const char* sql;
    bool live;
    std::vector<FieldDef> declared;
    int p1, m;  // the fields' indexes
  };
  // M comes before P1 and K is left out, so the field index differs from the column index: M is
  // field 0 but the table's third column.
  const std::vector<FieldDef> reversed = {{"M", FieldKind::kMemo, 0, false, ""}, {"P1", FieldKind::kString, 30, false, ""}};
  // The cases vary what stands between a field and its column: no row id, a row id added for a
  // live query, a comment after the statement, declared fields in another order, and a live query
  // whose expression K || '' keeps it from being updatable.
  for (const Case& c : {Case{"SELECT * FROM T ORDER BY K", false, {}, 1, 2},
                        Case{"SELECT * FROM T ORDER BY K", true, {}, 1, 2},
                        Case{"SELECT K, P1, M FROM T ORDER BY K; -- live, one statement", true, {}, 1, 2},
                        Case{"SELECT * FROM T ORDER BY K", true, reversed, 1, 0},
                        Case{"SELECT K || '', P1, M FROM T ORDER BY K", true, {}, 1, 2}}) {
    SCOPED_TRACE(c.sql);
    auto q = Make(c.sql, c.live);
    if (!c.declared.empty()) q->SetDeclaredFields(c.declared);
    q->Open();
    ASSERT_FALSE(q->eof());
    EXPECT_EQ(q->TextUtf8(c.p1), std::optional<std::string_view>("Ёлка №5"));
    // A null gives nullopt, while the empty string of the second row gives a view of length zero.
    // The two must stay apart.
    EXPECT_EQ(q->TextUtf8(c.m), std::nullopt);
    q->Next();
    EXPECT_EQ(q->TextUtf8(c.p1), std::optional<std::string_view>(""));
    EXPECT_EQ(q->TextUtf8(c.m), std::optional<std::string_view>("memo"));
  }
}

// A live text over one table stays updatable however it ends, and a second
// statement after it is refused as after any other text.
TEST_F(QueryTest, ALiveTextIsOneStatementWhateverFollowsIt) {
  session_.Execute("DB", "CREATE TABLE T (K INTEGER)");
  // The semicolon, line breaks and comment after the statement must not count as a second
  // statement, nor end up inside what the query makes of a live text.
  auto trailing = Make("SELECT * FROM T WHERE K > 0;\r\n-- the end\r\n");
  trailing->Open();
  EXPECT_TRUE(trailing->can_modify());
  auto second = Make("SELECT * FROM T WHERE K > 0; DELETE FROM T");
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { second->Open(); }), "Q: Only one SQL statement may be run at a time");
}

TEST_F(QueryTest, SqlTextIsTheLinesEachFollowedByCrLf) {
  Query q(session_, "Q");
  // A line may end in LF or in CR alone. The final CR closes the second line and does not start an
  // empty third one. SqlText then writes CR LF after each line, whatever the input had, and a
  // query with no lines gives an empty text.
  q.SetSqlText("SELECT *\nFROM S11;\r");
  EXPECT_EQ(q.sql(), (TextLines{"SELECT *", "FROM S11;"}));
  EXPECT_EQ(q.SqlText(), "SELECT *\r\nFROM S11;\r\n");
  q.SetSql({});
  EXPECT_EQ(q.SqlText(), "");
}

TEST_F(QueryTest, FieldsTakeKindsWidthsAndOriginsFromDeclaredTypes) {
  session_.Execute("DB",
                   "CREATE TABLE T (P0 FLOAT, OKL CURRENCY, N INTEGER, S SMALLINT, W WORD, ID AUTOINC, L BIGINT, "
                   "P1 VARCHAR(15), F CHAR(4), D DATE, TM TIME, TS TIMESTAMP, B BOOLEAN, M MEMO TEXT(15), "
                   "FM FMTMEMO TEXT, G GRAPHIC, BL BLOB, \"A.B\" INTEGER)");
  auto q = Make("SELECT * FROM T");
  q->Open();
  const auto& f = q->fields();
  struct Expected {
    const char* name;
    FieldKind kind;
    int size;
  };
  // Only string, fixed char and memo columns with a length carry a size. MEMO TEXT(15) gives 15,
  // while FMTMEMO TEXT without a length gives 0.
  const Expected expected[] = {
      {"P0", FieldKind::kFloat, 0},    {"OKL", FieldKind::kCurrency, 0}, {"N", FieldKind::kInteger, 0},
      {"S", FieldKind::kSmallInt, 0},  {"W", FieldKind::kWord, 0},       {"ID", FieldKind::kAutoInc, 0},
      {"L", FieldKind::kLargeInt, 0},  {"P1", FieldKind::kString, 15},   {"F", FieldKind::kFixedChar, 4},
      {"D", FieldKind::kDate, 0},      {"TM", FieldKind::kTime, 0},      {"TS", FieldKind::kDateTime, 0},
      {"B", FieldKind::kBoolean, 0},   {"M", FieldKind::kMemo, 15},      {"FM", FieldKind::kFmtMemo, 0},
      {"G", FieldKind::kGraphic, 0},   {"BL", FieldKind::kBlob, 0},      {"A.B", FieldKind::kInteger, 0},
  };
  // An ASSERT, because the loop below indexes `expected` by the size of `f`.
  ASSERT_EQ(f.size(), std::size(expected));
  for (size_t i = 0; i < f.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(f[i].name, expected[i].name);
    EXPECT_STREQ(FieldKindName(f[i].kind), FieldKindName(expected[i].kind));
    EXPECT_EQ(f[i].size, expected[i].size);
    // In a live query over one table only the auto-increment column is read-only.
    EXPECT_EQ(f[i].read_only, expected[i].kind == FieldKind::kAutoInc);
  }
  EXPECT_EQ(f[0].origin, "T.P0");
  // The column name itself holds a dot, so the origin quotes it; unquoted, it would read as one
  // more level of qualification.
  EXPECT_EQ(f[17].origin, "T.\"A.B\"");
  // The table is empty, so every kind above came from the declared types and none from a value.
  EXPECT_TRUE(q->eof());
  EXPECT_TRUE(q->can_modify());
}

TEST_F(QueryTest, AQueryThatIsNotLiveGivesReadOnlyFields) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER, B VARCHAR(5))");
  auto q = Make("SELECT * FROM T", /*live=*/false);
  q->Open();
  for (const FieldDef& f : q->fields()) EXPECT_TRUE(f.read_only) << f.name;
  EXPECT_FALSE(q->can_modify());
}

TEST_F(QueryTest, ExpressionColumnsTakeTheirKindsFromTheirValuesAndAreReadOnly) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER, B VARCHAR(40))");
  // Row 1 has a null B, so 'x' || B is null there, and the open has to look past the first row to
  // find that column's kind and width.
  session_.Execute("DB", "INSERT INTO T VALUES (1, NULL), (2, ?), (3, ?)",
                   {Variant::String("ab"), Variant::String(W1251("Длинная строка"))});
  auto q = Make(
      "SELECT A, A + 1 AS I, A * 1.5 AS R, B AS BB, 'x' || B AS S, NULL AS N, x'00ff' AS BL, A * 3000000000 AS BIG, "
      "max(A, 2.5) AS MIX FROM T ORDER BY A");
  q->Open();
  const auto& f = q->fields();
  ASSERT_EQ(f.size(), 9u);
  EXPECT_FALSE(f[0].read_only);
  EXPECT_EQ(f[0].origin, "T.A");
  EXPECT_EQ(f[1].kind, FieldKind::kInteger);
  EXPECT_EQ(f[2].kind, FieldKind::kFloat);
  // A renamed table column keeps its declared type and origin.
  EXPECT_EQ(f[3].kind, FieldKind::kString);
  EXPECT_EQ(f[3].size, 40);
  EXPECT_EQ(f[3].origin, "T.B");
  // The first value is null: the kind comes from the next, the width from the longest.
  EXPECT_EQ(f[4].kind, FieldKind::kString);
  // The longest value is x followed by the 14 characters of row 3, so 15. Characters are counted
  // here, not UTF-8 bytes, and the query still stands on row 1.
  EXPECT_EQ(f[4].size, 15);
  EXPECT_EQ(f[5].kind, FieldKind::kFloat);  // never a value
  EXPECT_EQ(f[6].kind, FieldKind::kBlob);
  // Already 1 * 3000000000 is above 2147483647, so the values do not fit a 32-bit integer.
  EXPECT_EQ(f[7].kind, FieldKind::kLargeInt);
  // max(A, 2.5) is 2.5 for rows 1 and 2 but the integer 3 for row 3.
  EXPECT_EQ(f[8].kind, FieldKind::kFloat);  // integers and reals mixed
  // Column 3 is BB, a plain table column under another name, so it keeps its origin and is left
  // out of the check for expressions.
  for (size_t i = 1; i < f.size(); ++i) {
    if (i == 3) continue;
    EXPECT_TRUE(f[i].read_only) << f[i].name;
    EXPECT_EQ(f[i].origin, "") << f[i].name;
  }
  EXPECT_FALSE(q->can_modify());  // not every column is the table's
  EXPECT_EQ(q->value(4), Variant::Null());
  q->Next();
  q->Next();
  EXPECT_EQ(q->value(4), Variant::String(W1251("xДлинная строка")));
  // Row 3 gives 3 * 3000000000. A LargeInt field delivers its value as a Double.
  EXPECT_EQ(q->value(7), Variant::Double(9000000000.0));
  EXPECT_EQ(q->value(6), Variant::Bytes({0x00, 0xff}));
}

TEST_F(QueryTest, AggregateOfAnEmptyTableIsANullFloat) {
  session_.Execute("DB", "CREATE TABLE B0 (P0 FLOAT)");
  // An aggregate without GROUP BY gives one row even for an empty table, so the query is not at
  // its end and its single value is null. With no value to go by, the kind is Float.
  auto q = Make("SELECT MAX(P0) FROM B0", false);
  q->Open();
  ASSERT_EQ(q->field_count(), 1);
  EXPECT_EQ(q->fields()[0].kind, FieldKind::kFloat);
  EXPECT_FALSE(q->eof());
  EXPECT_TRUE(q->value(0).is_null());
}

TEST_F(QueryTest, ValuesRoundTripForEveryKind) {
  session_.Execute("DB",
                   "CREATE TABLE T (K INTEGER, P0 FLOAT, OKL CURRENCY, N INTEGER, S SMALLINT, W WORD, L BIGINT, "
                   "P1 VARCHAR(30), F CHAR(4), D DATE, TM TIME, TS TIMESTAMP, B BOOLEAN, M MEMO TEXT, G GRAPHIC)");
  // The sum is not exactly 0.3 in binary, so a conversion through text with too few digits would
  // change its last bits.
  const double tricky = 0.1 + 0.2;
  // 13:14:15.25 is 47655.25 seconds, divided by the 86400 of a day. The quarter second shows that
  // fractions of a second are kept.
  const double ts = 45000 + (13 * 3600 + 14 * 60 + 15.25) / 86400.0;
  const std::string cyrillic = W1251("Ёлка, щётка и «кавычки» №5");
  const std::string memo = W1251("Примечание\r\nвторая строка ") + std::string(500, 'x');
  // The first two rows hold range ends: both limits of the 16-bit and 32-bit integers, 65535 for
  // WORD, 2^53 - 1 for BIGINT and DBL_MAX. Row 2 has empty strings and empty bytes where row 3 has
  // nulls, so mixing up empty and null would show. Dates of -1 and -1.25 lie before day zero.
  std::vector<std::vector<Variant>> rows = {
      {Variant::Integer(1), Variant::Double(tricky), Variant::Currency(1234.5678), Variant::Integer(INT32_MIN),
       Variant::SmallInt(-32768), Variant::Integer(65535), Variant::Double(9007199254740991.0), Variant::String(cyrillic),
       Variant::String("ab"), Variant::Date(45000), Variant::Date(0.5), Variant::Date(ts), Variant::Boolean(true),
       Variant::String(memo), Variant::Bytes({0, 1, 2, 255, 0})},
      {Variant::Integer(2), Variant::Double(DBL_MAX), Variant::Currency(-0.01), Variant::Integer(INT32_MAX),
       Variant::SmallInt(32767), Variant::Integer(0), Variant::Double(-1), Variant::String(""), Variant::String(""),
       Variant::Date(-1), Variant::Date(0), Variant::Date(-1.25), Variant::Boolean(false), Variant::String("007"),
       Variant::Bytes({})},
      {Variant::Integer(3), Variant::Double(1.0 / 3), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null()},
  };
  auto q = Make("SELECT * FROM T ORDER BY K");
  // One row through the provider's path, the others through the query.
  std::vector<FieldKind> kinds;
  // Opened on the empty table to learn the field kinds. Execute needs them because DATE, TIME and
  // TIMESTAMP values are all Variant::Date: 45000 must be stored as 2023-03-15 but 0.5 as
  // 12:00:00.
  q->Open();
  for (const FieldDef& f : q->fields()) kinds.push_back(f.kind);
  session_.Execute("DB", "INSERT INTO T VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", rows[0], kinds);
  q->AppendRecord(rows[1]);
  q->AppendRecord(rows[2]);
  // Reopening makes the values come from the database, not from anything the query held while
  // appending.
  q->Close();
  q->Open();
  for (const auto& expected : rows) {
    ASSERT_FALSE(q->eof());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(q->fields()[i].name);
      EXPECT_EQ(q->value(i), expected[i]) << KindName(q->value(i).kind());
      if (expected[i].kind() == Variant::Kind::kDouble && q->value(i).kind() == Variant::Kind::kDouble) {
        double a = expected[i].dbl(), b = q->value(i).dbl();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);  // bit for bit
      }
    }
    q->Next();
  }
  EXPECT_TRUE(q->eof());
  // Stored forms: UTF-8 text, ISO dates, 0/1.
  testing::RawDb raw(DbFile());
  EXPECT_EQ(raw.Text("SELECT P1 FROM T WHERE K = 1"), "Ёлка, щётка и «кавычки» №5");
  // Day 45000 is 2023-03-15, half a day is 12:00:00, and the timestamp keeps three decimals of its
  // seconds.
  EXPECT_EQ(raw.Text("SELECT D || '|' || TM || '|' || TS || '|' || B FROM T WHERE K = 1"),
            "2023-03-15|12:00:00|2023-03-15 13:14:15.250|1");
  // The memo of row 2 is 007; stored as a number it would come back as 7.
  EXPECT_EQ(raw.Text("SELECT typeof(M) || typeof(P1) FROM T WHERE K = 2"), "texttext");
}

TEST_F(QueryTest, ForwardCursorAndReopeningRunsTheTextAfresh) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER)");
  session_.Execute("DB", "INSERT INTO T VALUES (1), (2)");
  auto q = Make("SELECT A FROM T ORDER BY A");
  q->Open();
  EXPECT_TRUE(q->active());
  EXPECT_EQ(q->value(0), Variant::Integer(1));
  q->Open();  // already open: stays on its row
  q->Next();
  EXPECT_EQ(q->value(0), Variant::Integer(2));
  q->Next();
  EXPECT_TRUE(q->eof());
  // A step past the end is allowed and leaves the query at its end.
  q->Next();
  EXPECT_TRUE(q->eof());
  // The third row is added while the finished query is still open. Only the Close and Open that
  // follow run the text again and count it.
  session_.Execute("DB", "INSERT INTO T VALUES (3)");
  q->Close();
  EXPECT_FALSE(q->active());
  q->Open();
  int n = 0;
  for (; !q->eof(); q->Next()) ++n;
  EXPECT_EQ(n, 3);
  q->SetSqlText("SELECT A FROM T WHERE A > 2");  // a new text closes the query
  EXPECT_FALSE(q->active());
}

TEST_F(QueryTest, ErrorsCarryTheQueryName) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER)");
  struct Case {
    const char* sql;
    const char* alias;
    const char* message;
  };
  // Blank lines or a lone comment count as no statement. With two parameters unset the message
  // names the first. The unknown alias passes through `Make` unnoticed, since it is looked up only
  // when the query runs.
  const Case cases[] = {
      {"", "DB", "Q: No SQL statement available"},
      {"  \r\n\t\r\n", "DB", "Q: No SQL statement available"},
      {"-- only a comment", "DB", "Q: No SQL statement available"},
      {"SELECT * FROM T WHERE A = :a AND A = :b", "DB", "Q: No value for parameter 'a'"},
      {"SELECT * FROM Nope", "DB", "Q: no such table: Nope"},
      {"SELEC * FROM T", "DB", "Q: near \"SELEC\": syntax error"},
      {"SELECT Z FROM T", "DB", "Q: no such column: Z"},
      {"SELECT * FROM T", "NOPE", "Q: Unknown database: NOPE"},
      {"SELECT 1; SELECT 2", "DB", "Q: Only one SQL statement may be run at a time"},
      // The doubled colon reaches the engine as one colon, where it marks
      // the engine's own parameter, which has no value either.
      {"SELECT ::x", "DB", "Q: No value for parameter 'x'"},
      {"SELECT ?", "DB", "Q: No value for parameter '?'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto q = Make(c.sql, true, c.alias);
    // Open and ExecSQL must fail with the same message, and the failed open must leave the query
    // closed so that ExecSQL gets as far as its own check.
    EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Open(); }), c.message);
    EXPECT_FALSE(q->active());
    EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->ExecSQL(); }), c.message);
  }
}

TEST_F(QueryTest, AStatementWithoutRowsRunsThenFailsTheOpen) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER)");
  session_.Execute("DB", "INSERT INTO T VALUES (1), (2), (3)");
  // Open executes the statement before it finds that there are no result columns, so row 1 is gone
  // although the call throws. CREATE TABLE below behaves the same way.
  auto q = Make("DELETE FROM T WHERE A = 1");
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Open(); }), "Q: Error creating cursor handle");
  EXPECT_FALSE(q->active());
  testing::RawDb raw(DbFile());
  EXPECT_EQ(raw.Int("SELECT count(*) FROM T"), 2);  // the effect stays
  q->SetSqlText("DELETE FROM T WHERE A > 1");
  q->ExecSQL();
  EXPECT_EQ(q->rows_affected(), 2);
  EXPECT_EQ(raw.Int("SELECT count(*) FROM T"), 0);
  q->SetSqlText("CREATE TABLE U (X INTEGER)");
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Open(); }), "Q: Error creating cursor handle");
  EXPECT_EQ(raw.Int("SELECT count(*) FROM sqlite_master WHERE name = 'U'"), 1);
}

TEST_F(QueryTest, ExecSqlOnAnOpenQueryFails) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER)");
  auto q = Make("SELECT * FROM T");
  q->Open();
  // The refusal leaves the open result as it was.
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->ExecSQL(); }), "Q: Cannot perform this operation on an open dataset");
  EXPECT_TRUE(q->active());
}

TEST_F(QueryTest, ParameterValuesAreBoundAndSurviveANewText) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER, B VARCHAR(10))");
  session_.Execute("DB", "INSERT INTO T VALUES (1, 'one'), (2, 'two')");
  auto q = Make("SELECT B FROM T WHERE A = :a");
  // Setting the text already builds the parameter list, so values can be given before the first
  // open.
  ASSERT_EQ(q->params().size(), 1);
  q->params().SetValue("A", Variant::Integer(2));
  q->Open();
  EXPECT_EQ(q->value(0), Variant::String("two"));
  // The new text rebuilds the list: `a` is in both texts and keeps 2, while `b` is new and has no
  // value until it is set.
  q->SetSqlText("SELECT B FROM T WHERE A = :a OR B = :b");
  EXPECT_EQ(q->params()[0].value, Variant::Integer(2));
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Open(); }), "Q: No value for parameter 'b'");
  q->params().SetValue("b", Variant::String("one"));
  q->Open();
  // A = 2 matches the second row and B = 'one' the first, so both parameters must have been bound
  // for the count to be 2.
  int n = 0;
  for (; !q->eof(); q->Next()) ++n;
  EXPECT_EQ(n, 2);
}

TEST_F(QueryTest, JoinedColumnsOfTheSameNameGetDistinctNames) {
  session_.Execute("DBU", "CREATE TABLE UplanZ (SSS INTEGER, GOD INTEGER, Z VARCHAR(5))");
  session_.Execute("DBU", "CREATE TABLE Uplan (SSS INTEGER, GOD INTEGER, U VARCHAR(5))");
  session_.Execute("DBU", "INSERT INTO UplanZ VALUES (1, 2024, 'z')");
  session_.Execute("DBU", "INSERT INTO Uplan VALUES (1, 2024, 'u')");
  auto q = Make("SELECT *  FROM UplanZ U1,Uplan U\r\nWHERE U.SSS=U1.SSS and U.GOD=U1.GOD", true, "DBU");
  q->Open();
  std::vector<std::string> names;
  for (const FieldDef& f : q->fields()) names.push_back(f.name);
  // The first SSS and GOD keep their names and the later ones get _1. Z and U occur once and stay
  // unchanged.
  EXPECT_EQ(names, (std::vector<std::string>{"SSS", "GOD", "Z", "SSS_1", "GOD_1", "U"}));
  // The origin names the table itself, not its alias U, and the column without the added _1.
  EXPECT_EQ(q->fields()[3].origin, "Uplan.SSS");
  EXPECT_FALSE(q->fields()[3].read_only);  // live: the table's columns stay writable
  EXPECT_FALSE(q->can_modify());           // but a join is edited through statements, not the result
  EXPECT_EQ(q->FieldIndex("u"), 5);
  EXPECT_EQ(q->FieldIndex("sss_1"), 3);
  EXPECT_EQ(q->FieldIndex("none"), -1);
}

struct LiveCase {
  const char* sql;
  bool updatable;
};

class UpdatableTest : public QueryTest, public ::testing::WithParamInterface<LiveCase> {};

TEST_P(UpdatableTest, OnlyAPlainSelectOverOneTableIsUpdatable) {
  session_.Execute("DB", "CREATE TABLE T (A INTEGER, B VARCHAR(5))");
  session_.Execute("DB", "CREATE TABLE U (A INTEGER)");
  // Real columns take all three names by which SQLite gives access to a row id, so no name is left
  // to reach it by.
  session_.Execute("DB", "CREATE TABLE R (rowid INTEGER, _rowid_ INTEGER, oid INTEGER)");
  // A WITHOUT ROWID table has no row id at all, so a row of it cannot be found again through one.
  session_.Execute("DB", "CREATE TABLE K (A INTEGER PRIMARY KEY, B TEXT) WITHOUT ROWID");
  session_.Execute("DB", "CREATE VIEW V AS SELECT * FROM T");
  auto q = Make(GetParam().sql);
  // The tables hold no rows, so whether the result can be modified is decided by the text and the
  // schema alone.
  q->Open();
  EXPECT_EQ(q->can_modify(), GetParam().updatable);
  if (GetParam().updatable) {
    EXPECT_EQ(q->fields()[0].name, "A");  // the row id stays hidden
  }
}

// A table alias, WHERE, ORDER BY, LIMIT or a subquery inside the condition leaves a select
// updatable. DISTINCT, grouping, a join, a union, a derived table or an expression column does
// not. A leading WITH is refused even where the select itself reads only T.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatableTest,
    ::testing::Values(LiveCase{"SELECT * FROM T", true}, LiveCase{"select *\r\nfrom t;", true},
                      LiveCase{"SELECT A, B FROM T X WHERE A > 1 ORDER BY B LIMIT 5", true},
                      LiveCase{"SELECT A FROM T AS X WHERE A IN (SELECT A FROM U)", true},
                      LiveCase{"SELECT DISTINCT A FROM T", false}, LiveCase{"SELECT A FROM T GROUP BY A", false},
                      LiveCase{"SELECT * FROM T, U", false}, LiveCase{"SELECT T.A FROM T JOIN U ON T.A = U.A", false},
                      LiveCase{"SELECT * FROM (SELECT * FROM T)", false},
                      LiveCase{"SELECT A FROM T UNION SELECT A FROM U", false},
                      LiveCase{"SELECT A + 1 FROM T", false}, LiveCase{"SELECT * FROM V", false},
                      LiveCase{"SELECT * FROM R", false}, LiveCase{"SELECT * FROM K", false},
                      LiveCase{"WITH W AS (SELECT * FROM T) SELECT * FROM T", false}));

}  // namespace
}  // namespace dravel
