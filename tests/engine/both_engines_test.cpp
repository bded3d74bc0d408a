// What the engine promises whichever store holds the databases: field kinds,
// values, errors, packets that hold nothing open, live edits, units of edits
// and declared fields. Each test runs on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

#include "both_engines.h"
#include "engine/query.h"
#include "engine/session.h"
#include "error_of.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel::testing {
namespace {

using test_support::ErrorOf;

// Make returns a closed query, so a test can still set parameters or declared fields before it
// opens it. Its name, Q, is the prefix the error tests expect.
class EngineCases : public BothEngines {
 protected:
  std::unique_ptr<Query> Make(const std::string& sql, bool live = false) {
    auto q = std::make_unique<Query>(session_, "Q");
    q->set_database_name("DB");
    q->set_request_live(live);
    q->SetSqlText(sql);
    return q;
  }
  // The K column of every row of `sql`.
  std::vector<int> Keys(const std::string& sql) {
    auto q = Make(sql);
    q->Open();
    std::vector<int> keys;
    // Reads the first column whatever its name, in the order the query gives, so callers that
    // expect several rows add an ORDER BY.
    for (; !q->eof(); q->Next()) keys.push_back(q->value(0).integer());
    return keys;
  }

  // Built before SetUp registers the aliases and destroyed after TearDown. A unit still open on
  // PostgreSQL at that point would hold locks on its tables, and DROP SCHEMA would wait for them.
  Session session_;
};

INSTANTIATE_TEST_SUITE_P(Stores, EngineCases, ::testing::Values(Engine::kSqlite, Engine::kPostgres), EngineName);

TEST_P(EngineCases, FieldsTakeKindsAndWidthsFromTheColumnTypes) {
  // The quoted column names keep their capitals on PostgreSQL, while the unquoted T is folded to
  // t.
  session_.Execute("DB", "CREATE TABLE T (\"P1\" VARCHAR(30), \"F\" CHAR(4), \"N\" INTEGER, \"S\" SMALLINT, "
                         "\"L\" BIGINT, \"X\" FLOAT, \"D\" DATE, \"TM\" TIME, \"TS\" TIMESTAMP, \"B\" BOOLEAN, "
                         "\"M\" TEXT, \"G\" " + BlobType() + ")");
  // All columns but N stay NULL, so their kinds and widths can come from nothing but the declared
  // types.
  session_.Execute("DB", "INSERT INTO T (\"N\") VALUES (1)");
  auto q = Make("SELECT T.*, 'abc' AS \"E\" FROM T");
  q->Open();
  struct Expected {
    const char* name;
    FieldKind kind;
    int size;
  };
  // The size is the declared width for VARCHAR and CHAR, 30 and 4 here, and 0 for the kinds that
  // have none.
  const std::vector<Expected> expected = {
      {"P1", FieldKind::kString, 30}, {"F", FieldKind::kFixedChar, 4}, {"N", FieldKind::kInteger, 0},
      {"S", FieldKind::kSmallInt, 0}, {"L", FieldKind::kLargeInt, 0},  {"X", FieldKind::kFloat, 0},
      {"D", FieldKind::kDate, 0},     {"TM", FieldKind::kTime, 0},     {"TS", FieldKind::kDateTime, 0},
      {"B", FieldKind::kBoolean, 0},  {"M", FieldKind::kMemo, 0},      {"G", FieldKind::kBlob, 0},
      {"E", FieldKind::kString, 3},  // an expression: as wide as its values
  };
  ASSERT_EQ(q->fields().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(q->fields()[i].name, expected[i].name);
    EXPECT_EQ(q->fields()[i].kind, expected[i].kind);
    EXPECT_EQ(q->fields()[i].size, expected[i].size);
    EXPECT_TRUE(q->fields()[i].read_only);  // not live
  }
  // The table by the name the store keeps: PostgreSQL folds unquoted names to lower case.
  EXPECT_EQ(q->fields()[0].origin, postgres() ? "t.P1" : "T.P1");
}

TEST_P(EngineCases, ValuesRoundTripForEveryKind) {
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER, \"X\" FLOAT, \"N\" INTEGER, \"S\" SMALLINT, \"P1\" "
                         "VARCHAR(30), \"D\" DATE, \"TM\" TIME, \"TS\" TIMESTAMP, \"B\" BOOLEAN, \"M\" TEXT, \"G\" " +
                             BlobType() + ")");
  // A day number with the time as its fraction: 13:14:15.25 is 47655.25 seconds, about 0.55157 of
  // a day. The quarter second shows whether a store cuts times to whole seconds.
  const double ts = 45000 + (13 * 3600 + 14 * 60 + 15.25) / 86400.0;
  // The values are picked to break a careless conversion. 0.1 + 0.2 needs 17 significant digits to
  // come back equal, the zero bytes would end a C string early, and the memo 007 must not turn
  // into the number 7. The integers sit at both ends of their ranges, and the last row is NULL in
  // all columns but the key.
  const std::vector<std::vector<Variant>> rows = {
      {Variant::Integer(1), Variant::Double(0.1 + 0.2), Variant::Integer(INT32_MIN), Variant::SmallInt(-32768),
       Variant::String(W1251("Ёлка, «кавычки» №5")), Variant::Date(45000), Variant::Date(0.5), Variant::Date(ts),
       Variant::Boolean(true), Variant::String(W1251("Примечание\r\n") + std::string(300, 'x')),
       Variant::Bytes({0, 1, 2, 255, 0})},
      {Variant::Integer(2), Variant::Double(DBL_MAX), Variant::Integer(INT32_MAX), Variant::SmallInt(32767),
       Variant::String(""), Variant::Date(-1), Variant::Date(0), Variant::Date(-1.25), Variant::Boolean(false),
       Variant::String("007"), Variant::Bytes({})},
      {Variant::Integer(3), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null()},
  };
  // D, TM and TS are all built with Variant::Date, and M with the same Variant::String as P1, so
  // the value alone does not tell which column type is meant. The kinds run parallel to the
  // columns of T.
  const std::vector<FieldKind> kinds = {FieldKind::kInteger, FieldKind::kFloat, FieldKind::kInteger,
                                        FieldKind::kSmallInt, FieldKind::kString, FieldKind::kDate,
                                        FieldKind::kTime, FieldKind::kDateTime, FieldKind::kBoolean,
                                        FieldKind::kMemo, FieldKind::kBlob};
  for (const auto& row : rows) {
    EXPECT_EQ(session_.Execute("DB", "INSERT INTO T VALUES (?,?,?,?,?,?,?,?,?,?,?)", row, kinds), 1);
  }
  auto q = Make("SELECT * FROM T ORDER BY \"K\"");
  q->Open();
  for (const auto& expected : rows) {
    ASSERT_FALSE(q->eof());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(q->fields()[i].name);
      // The comparison is exact for doubles and times too, with no tolerance.
      EXPECT_EQ(q->value(static_cast<int>(i)), expected[i]);
    }
    q->Next();
  }
  EXPECT_TRUE(q->eof());
}

// The fetch writes a text that is its value (TextIsValue) from its UTF-8
// bytes: those must be the value's, on either store; blobs, numbers and a
// blob read as a memo are not such texts.
TEST_P(EngineCases, TextsThatAreTheirValuesGiveTheSameTextAsUtf8) {
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER, \"P1\" VARCHAR(30), \"M\" TEXT, \"G\" " + BlobType() +
                             ", \"X\" FLOAT)");
  const std::vector<std::vector<Variant>> rows = {
      {Variant::Integer(1), Variant::String(W1251("Ёлка & «кавычки» <№5>")),
       Variant::String(W1251("Строка\r\nвторая \"в кавычках\"")), Variant::Bytes({'a', 0, 0xFF}),
       Variant::Double(0.1)},
      {Variant::Integer(2), Variant::String(""), Variant::Null(), Variant::Null(), Variant::Null()},
  };
  for (const auto& row : rows) {
    session_.Execute("DB", "INSERT INTO T VALUES (?,?,?,?,?)", row,
                     {FieldKind::kInteger, FieldKind::kString, FieldKind::kMemo, FieldKind::kBlob, FieldKind::kFloat});
  }
  auto q = Make("SELECT * FROM T ORDER BY \"K\"");
  q->Open();
  // In column order: the integer, the blob and the float are no such texts, the VARCHAR and the
  // memo are.
  EXPECT_EQ((std::vector<bool>{q->TextIsValue(0), q->TextIsValue(1), q->TextIsValue(2), q->TextIsValue(3),
                               q->TextIsValue(4)}),
            (std::vector<bool>{false, true, true, false, false}));
  for (const auto& expected : rows) {
    ASSERT_FALSE(q->eof());
    for (int i : {1, 2}) {
      SCOPED_TRACE(q->fields()[i].name);
      // A NULL has no text and comes as nullopt, which the next line maps back to Variant::Null;
      // the memo of the second row takes this path.
      std::optional<std::string_view> utf8 = q->TextUtf8(i);
      EXPECT_EQ(utf8 ? Variant::String(Utf8ToCp1251(*utf8)) : Variant::Null(), expected[i]);
      EXPECT_EQ(q->value(i), expected[i]);
    }
    EXPECT_EQ(q->row(), expected);
    q->Next();
  }
  EXPECT_TRUE(q->eof());
  // A memo declared over a blob column reads the bytes as its text: no UTF-8 of it stands for the value.
  q->Close();
  // The declared list replaces the columns of the SELECT, so G is now field 0 although it is the
  // fourth column of T.
  q->SetDeclaredFields({{"G", FieldKind::kMemo, 0, false, ""}});
  q->Open();
  EXPECT_FALSE(q->TextIsValue(0));
}

TEST_P(EngineCases, ErrorsCarryTheQueryNameAndTheEnginesText) {
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER)");
  struct Case {
    std::string sql, error;
  };
  // The cases fail at different points: an unknown table, a second statement, a blank text, a
  // statement without rows, a refused one and an unbound parameter. Only the missing table is
  // worded differently by the two stores.
  for (const Case& c : {Case{"SELECT * FROM NOPE", "Q: " + NoSuchTable("NOPE")},
                        Case{"SELECT 1; SELECT 2", "Q: Only one SQL statement may be run at a time"},
                        Case{" \r\n", "Q: No SQL statement available"},
                        Case{"INSERT INTO T VALUES (1)", "Q: Error creating cursor handle"},
                        Case{"BEGIN", "Q: not authorized"},
                        Case{"SELECT * FROM T WHERE \"K\" = ?", "Q: No value for parameter '?'"}}) {
    SCOPED_TRACE(c.sql);
    auto q = Make(c.sql);
    EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Open(); }), c.error);
    // A failed Open must leave the query closed, not half open.
    EXPECT_FALSE(q->active());
  }
  // The INSERT ran before its open failed, as a statement without rows does.
  EXPECT_EQ(Keys("SELECT * FROM T"), std::vector<int>{1});
}

// A query read halfway stands between packets holding nothing that keeps
// others waiting: another session writes, the table's definition changes,
// and the open query reads on over the rows it began with.
TEST_P(EngineCases, AHalfReadQueryBlocksNoWriterAndReadsItsOwnRows) {
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER, \"P1\" VARCHAR(20))");
  {
    // One unit around the inserts means one commit instead of 2500.
    Session::Transaction unit(session_, "DB");
    for (int k = 1; k <= 2500; ++k) {
      session_.Execute("DB", "INSERT INTO T VALUES (?, ?)", {Variant::Integer(k), Variant::String("row")});
    }
    unit.Commit();
  }
  auto q = Make("SELECT \"K\" FROM T ORDER BY \"K\"");
  q->Open();
  // Open stands on the first row, so ten steps lead to K = 11, with 2490 rows from there to the
  // end.
  for (int i = 0; i < 10; ++i) q->Next();
  Session other("Other");
  EXPECT_EQ(other.Execute("DB", "INSERT INTO T VALUES (9999, 'new')"), 1);
  // Row 2000 is still unread at this point, so the open query must deliver it although it is gone
  // from the table.
  EXPECT_EQ(other.Execute("DB", "DELETE FROM T WHERE \"K\" = 2000"), 1);
  // On PostgreSQL, ALTER TABLE needs an exclusive lock and would wait here for as long as the
  // half-read query kept a transaction open on T.
  RunOutside("ALTER TABLE T ADD COLUMN \"Z\" INTEGER");
  int expected = 11, count = 10;
  // Requiring consecutive keys shows both things at once: 2000 is still there and 9999 does not
  // appear. Ten rows passed plus 2490 read make 2500.
  for (; !q->eof(); q->Next(), ++expected, ++count) ASSERT_EQ(q->value(0).integer(), expected);
  EXPECT_EQ(count, 2500);
  // A query opened now sees the other session's insert.
  EXPECT_EQ(Keys("SELECT \"K\" FROM T WHERE \"K\" > 2498 ORDER BY \"K\""), (std::vector<int>{2499, 2500, 9999}));
}

TEST_P(EngineCases, ALiveQueryDeletesAndAppendsRows) {
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER, \"P1\" VARCHAR(20) DEFAULT 'dflt')");
  for (int k : {1, 2, 3}) session_.Execute("DB", "INSERT INTO T VALUES (?, 'x')", {Variant::Integer(k)});
  // The closing semicolon does not count as a second statement.
  auto q = Make("SELECT * FROM T ORDER BY \"K\";", /*live=*/true);
  q->Open();
  ASSERT_TRUE(q->can_modify());
  EXPECT_FALSE(q->fields()[0].read_only);
  q->Next();
  // The cursor stood on K = 2; after the delete it is on the following row, 3, without a call of
  // Next.
  q->Delete();
  EXPECT_EQ(q->value(0).integer(), 3);
  // The record is shorter than the table. P1 is left out of the insert rather than set to NULL, so
  // it gets the column's default, which is checked below.
  q->AppendRecord({Variant::Integer(4)});
  EXPECT_EQ(q->value(0).integer(), 3) << "the cursor keeps its place";
  EXPECT_EQ(Keys("SELECT * FROM T ORDER BY \"K\""), (std::vector<int>{1, 3, 4}));
  auto dflt = Make("SELECT \"P1\" FROM T WHERE \"K\" = 4");
  dflt->Open();
  EXPECT_EQ(dflt->value(0), Variant::String("dflt"));
  // An expression column or a DISTINCT cannot be traced back to one stored row. Asking for a live
  // query then still opens it, but for reading only.
  for (const char* fixed : {"SELECT \"K\" + 1 FROM T", "SELECT DISTINCT * FROM T"}) {
    auto read_only = Make(fixed, /*live=*/true);
    read_only->Open();
    EXPECT_FALSE(read_only->can_modify()) << fixed;
  }
}

TEST_P(EngineCases, UnitsCommitTogetherAndANestedUnitRollsBackAlone) {
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER)");
  {
    Session::Transaction outer(session_, "DB");
    session_.Execute("DB", "INSERT INTO T VALUES (1)");
    {
      // The inner unit is never committed, so its destructor takes back row 2 and nothing else.
      Session::Transaction inner(session_, "DB");
      session_.Execute("DB", "INSERT INTO T VALUES (2)");
      // On PostgreSQL an error makes the transaction refuse further statements until a rollback.
      // The insert of 4 below works because the inner unit's rollback ends that state and keeps
      // the outer unit usable.
      EXPECT_THROW(session_.Execute("DB", "INSERT INTO NOPE VALUES (3)"), DatabaseError);
    }
    session_.Execute("DB", "INSERT INTO T VALUES (4)");
    outer.Commit();
  }
  {
    // Leaving the scope without Commit rolls back row 5.
    Session::Transaction dropped(session_, "DB");
    session_.Execute("DB", "INSERT INTO T VALUES (5)");
  }
  EXPECT_EQ(Keys("SELECT * FROM T ORDER BY \"K\""), (std::vector<int>{1, 4}));
}

// The form of RASP2's rebuild: a live query deletes every row and appends
// the new ones in one unit. Another session sees the former rows until the
// commit, and a unit that fails halfway leaves them all.
TEST_P(EngineCases, DeletingAndAppendingThroughALiveQueryInOneUnitIsAllOrNothing) {
  // NOT NULL is what makes the second append fail in the failing pass.
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER NOT NULL)");
  for (int k : {1, 2, 3}) session_.Execute("DB", "INSERT INTO T VALUES (?)", {Variant::Integer(k)});
  Session other;
  // Opens a new query for each call, so it reads what is committed at that moment and not rows
  // fetched earlier.
  auto other_keys = [&] {
    Query q(other, "Other");
    q.set_database_name("DB");
    q.SetSqlText("SELECT * FROM T ORDER BY \"K\"");
    q.Open();
    std::vector<int> keys;
    for (; !q.eof(); q.Next()) keys.push_back(q.value(0).integer());
    return keys;
  };
  // The failing pass comes first: the second pass finds 1, 2, 3 again only if the first was rolled
  // back entirely.
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failing" : "committed");
    // Declared before q, so on continue the query is destroyed first and the unit rolls back after
    // it.
    Session::Transaction unit(session_, "DB");
    auto q = Make("SELECT * FROM T", /*live=*/true);
    // The loop below needs no Next, since Delete moves on to the following row; adding one would
    // skip every other row.
    q->Open();
    while (!q->eof()) q->Delete();
    q->AppendRecord({Variant::Integer(7)});
    // Three deletes and an append are done but not committed, so the other session must neither
    // wait nor see them.
    EXPECT_EQ(other_keys(), (std::vector<int>{1, 2, 3}));
    if (fail) {
      EXPECT_THROW(q->AppendRecord({Variant()}), DatabaseError);
      continue;  // the unit rolls back
    }
    q->AppendRecord({Variant::Integer(8)});
    unit.Commit();
    q->Close();
  }
  EXPECT_EQ(other_keys(), (std::vector<int>{7, 8}));
}

TEST_P(EngineCases, DeclaredFieldsBindByNameAndCheckTheirRange) {
  session_.Execute("DB", "CREATE TABLE T (\"P0\" BIGINT, \"P1\" VARCHAR(20))");
  session_.Execute("DB", "INSERT INTO T VALUES (7, 'seven')");
  auto q = Make("SELECT * FROM T");
  // Fields come in the order declared, not in that of the columns, so P1 is field 0. p0 finds P0
  // in spite of its case, and its BIGINT is read as a 32-bit integer, which holds as long as the
  // value fits.
  q->SetDeclaredFields({{"P1", FieldKind::kString, 5, false, ""}, {"p0", FieldKind::kInteger, 0, false, ""}});
  q->Open();
  EXPECT_EQ(q->row(), (std::vector<Variant>{Variant::String("seven"), Variant::Integer(7)}));
  EXPECT_EQ(q->TextUtf8(0), std::optional<std::string_view>("seven"));
  q->Close();
  // 5000000000 is beyond the 32-bit limit of 2147483647. Open itself reports it, with the name as
  // declared, instead of handing out a truncated number.
  session_.Execute("DB", "UPDATE T SET \"P0\" = 5000000000");
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Open(); }), "Q: Value 5000000000 of field 'p0' is out of range");
  // No Close is needed before this, because the failed Open left the query inactive.
  q->SetDeclaredFields({{"P2", FieldKind::kString, 5, false, ""}});
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Open(); }), "Q: Field 'P2' not found");
}

// Table and column names compare without regard to case, quoted or not, and
// a table file name stands for its table, also after its alias.
TEST_P(EngineCases, NamesReachTheirTablesInAnyCaseAndAsTableFiles) {
  // Without quotes PostgreSQL stores rasp and name, while SQLite keeps Rasp and Name. A quoted
  // "RASP" would match nothing on PostgreSQL as it stands, so the engine has to find the stored
  // spelling.
  session_.Execute("DB", "CREATE TABLE Rasp (K INTEGER, Name VARCHAR(10))");
  EXPECT_EQ(session_.Execute("DB", "INSERT INTO \"RASP\" (\"K\", \"NAME\") VALUES (?, ?)",
                             {Variant::Integer(1), Variant::String("one")}),
            1);
  // In the last text, DB before the dot is the alias and "RASP.DB" the table file; the same file
  // name also qualifies the column K.
  for (const char* sql : {"SELECT k FROM rasp", "SELECT \"K\" FROM \"RASP\"", "SELECT \"k\" FROM \"Rasp.DB\"",
                          "SELECT \"RASP.DB\".K FROM DB.\"RASP.DB\" WHERE \"Name\" = 'one'"}) {
    EXPECT_EQ(Keys(sql), std::vector<int>{1}) << sql;
  }
  EXPECT_EQ(session_.Execute("DB", "UPDATE \"rasp.db\" SET \"NAME\" = 'uno' WHERE \"K\" = 1"), 1);
}

TEST_P(EngineCases, ExecSqlCountsTheRowsItChanged) {
  session_.Execute("DB", "CREATE TABLE T (\"K\" INTEGER)");
  for (int k : {1, 2, 3}) session_.Execute("DB", "INSERT INTO T VALUES (?)", {Variant::Integer(k)});
  // With low = 2 the rows 2 and 3 match and become 20 and 30, so the count is 2 and row 1 stays as
  // it was.
  auto q = Make("UPDATE T SET \"K\" = \"K\" * 10 WHERE \"K\" >= :low");
  q->params().SetValue("low", Variant::Integer(2));
  q->ExecSQL();
  EXPECT_EQ(q->rows_affected(), 2);
  EXPECT_EQ(Keys("SELECT * FROM T ORDER BY \"K\""), (std::vector<int>{1, 20, 30}));
}

}  // namespace
}  // namespace dravel::testing
