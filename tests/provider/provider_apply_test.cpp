/*
 * Sends edits to a provider as delta packets and checks what the table then holds and which rows
 * come back as errors. Tests usually fetch the rows, build DeltaChange records from them, pass
 * these through Apply and read the table again with FetchAll or Names. An edit finds its row by
 * the old values it carries, so rows changed, deleted or doubled since the fetch make it fail.
 * Failures of single rows are counted and returned in an error delta, whereas a malformed delta,
 * or a text without a table, throws for the whole call.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "platform/cp1251.h"
#include "provider/delta_packet.h"
#include "provider/packet_format.h"
#include "provider_fixture.h"

namespace dravel {
namespace {

using test_support::ErrorOf;

class ProviderApplyTest : public testing::ProviderTest {
 protected:
  // T: a key, a text, a double, a date, a memo; rows with ID 1..n.
  void MakeTable(int n) {
    // The columns' order matters: Names reads NAME as row[1], and the edits below are positional.
    Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20), SUM FLOAT, DAY DATE, NOTE MEMO)");
    // The day is a single digit after a fixed 0, so n may be at most 9; 10 would give
    // '2024-01-010'.
    for (int i = 1; i <= n; ++i) {
      Exec("INSERT INTO T VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " + std::to_string(i) +
           ".5, '2024-01-0" + std::to_string(i) + "', 'memo')");
    }
    // Sorted by key because the tests compare rows by position, before and after the edits.
    MakeProvider("SELECT * FROM T ORDER BY ID", "QueryT");
  }

  // All rows from the first, as the table now holds them.
  DataPacket FetchAll() { return Fetch(-1, packet::kGetReset).packet; }

  // The changes may be shorter than the row. The missing tail is filled with empty Variants, which
  // mean "leave this column alone", unlike Variant::Null(), which writes a null. So {Variant(),
  // Variant::String("x")} on a row of five columns changes the second and keeps the rest.
  DeltaChange Modify(const std::vector<Variant>& old_row, std::vector<Variant> changes) {
    DeltaChange c;
    c.kind = ChangeKind::kModify;
    c.old_values = old_row;
    c.new_values = std::move(changes);
    c.new_values.resize(old_row.size());
    return c;
  }

  struct Applied {
    // Starts at -1 so that a call that never sets the count can't pass for one without errors.
    std::int32_t error_count = -1;
    // Stays empty when no row failed.
    DeltaPacket errors;
  };
  // The result has to agree with the count: null when nothing failed, otherwise the bytes of a
  // delta holding the failed changes. That delta is read back here so that tests can look at
  // messages and row indexes.
  Applied Apply(const std::vector<FieldDef>& fields, std::vector<DeltaChange> changes, std::int32_t max_errors) {
    DeltaPacket delta{fields, std::move(changes)};
    Applied a;
    Variant owner;
    Variant result = provider_->ApplyUpdates(Variant::Bytes(WriteDeltaPacket(delta)), max_errors, a.error_count, owner);
    if (a.error_count == 0) {
      EXPECT_TRUE(result.is_null());
    } else {
      EXPECT_EQ(result.kind(), Variant::Kind::kBytes);
      a.errors = ReadDeltaPacket(result.bytes());
    }
    return a;
  }

  // NAME of each row in key order, "-" for null.
  std::string Names() {
    // Fetches with a reset, so the text runs again and the names are those stored now; a fetch
    // under way on the provider is lost. Each name is followed by a blank, the last one too.
    std::string out;
    for (const auto& row : FetchAll().rows) out += (row[1].is_null() ? "-" : row[1].string()) + " ";
    return out;
  }
};

TEST_F(ProviderApplyTest, InsertModifyDeleteRoundTrip) {
  MakeTable(3);
  DataPacket before = FetchAll();
  ASSERT_EQ(before.rows.size(), 3u);
  // A subnormal: it must survive the packet and the statement, and later match itself when the row
  // is looked up.
  const double tiny = 1e-310;
  DeltaChange insert;
  insert.kind = ChangeKind::kInsert;
  // The last value needs its length of 5, since it holds a zero byte; it ends in a line break,
  // which a careless trip through XML would alter.
  insert.new_values = {Variant::Integer(4), Variant::String(W1251("Щука & <ёж>")), Variant::Double(0.1),
                       Variant::Date(45322), Variant::String(std::string("a\0b\r\n", 5))};
  // Shows the two kinds of nothing side by side: the empty ID is left as it is, the null NAME is
  // written. NOTE is not given at all and keeps 'memo'.
  DeltaChange modify = Modify(before.rows[0], {Variant(), Variant::Null(), Variant::Double(tiny), Variant::Date(-1)});
  DeltaChange erase;
  erase.kind = ChangeKind::kDelete;
  erase.old_values = before.rows[1];

  Applied applied = Apply(before.fields, {insert, modify, erase}, -1);
  EXPECT_EQ(applied.error_count, 0);

  // Row 2 is gone and row 4 is new, so the positions 0, 1, 2 now hold the IDs 1, 3, 4.
  DataPacket after = FetchAll();
  ASSERT_EQ(after.rows.size(), 3u);
  EXPECT_EQ(after.rows[0], (std::vector<Variant>{Variant::Integer(1), Variant::Null(), Variant::Double(tiny),
                                                 Variant::Date(-1), Variant::String("memo")}));
  EXPECT_EQ(after.rows[1], before.rows[2]);
  EXPECT_EQ(after.rows[2], insert.new_values);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(after.rows[2][2].dbl()), std::bit_cast<std::uint64_t>(0.1));

  // The row as now stored is found again by all its values (null, subnormal, date).
  Applied again = Apply(after.fields, {Modify(after.rows[0], {Variant(), Variant::String("back")})}, 0);
  EXPECT_EQ(again.error_count, 0);
  EXPECT_EQ(Names(), "back n3 " + W1251("Щука & <ёж>") + " ");
}

TEST_F(ProviderApplyTest, EditsApplyWhileTheQueryStandsBetweenPackets) {
  MakeTable(5);
  // Two of five rows leave the query open with three still to come; applying edits must neither
  // close it nor move it.
  DataPacket first = Fetch(2).packet;
  ASSERT_TRUE(query_->active());
  Applied applied = Apply(first.fields, {Modify(first.rows[0], {Variant(), Variant::String("x")})}, 0);
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_TRUE(query_->active());
  // Three rows, not five: the fetch goes on where it stood instead of starting over.
  EXPECT_EQ(Fetch(10).packet.rows.size(), 3u);
  EXPECT_EQ(Names(), "x n2 n3 n4 n5 ");
}

// Each row of the table edited (NAME to "x") after another client changed
// some of them, once or more, with the same edits each round.
struct Round {
  std::vector<std::string> other_client;  // statements run before the round
  // The number of failed rows the call tolerates; one more rolls back everything. With 2, two
  // failures leave the other edits in place; with 1, they undo the call. The tests use -1 where
  // failures must not cost the edits that worked.
  std::int32_t max_errors;
  // Failures met until applying ended, which may be fewer than the edits that would fail.
  std::int32_t error_count;
  std::string names;  // Names() after the round
  // When set: the only error, its message and the row it is for.
  const char* only_error = nullptr;
  // Counted from 0, and used both for the error's index and for the row in the fetched packet.
  int only_error_row = -1;
};
struct MaxErrorsCase {
  // Also becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  int rows;
  std::vector<Round> rounds;
  // Without this GoogleTest would print the parameter as raw bytes.
  friend void PrintTo(const MaxErrorsCase& c, std::ostream* os) { *os << c.name; }
};

class ProviderMaxErrorsTest : public ProviderApplyTest, public ::testing::WithParamInterface<MaxErrorsCase> {};

TEST_P(ProviderMaxErrorsTest, FailedRowsCountAgainstMaxErrors) {
  MakeTable(GetParam().rows);
  // Fetched once, before the rounds: all rounds send the same old values, so a later round meets
  // rows that no longer match them.
  DataPacket before = FetchAll();
  std::vector<DeltaChange> changes;
  for (const auto& row : before.rows) changes.push_back(Modify(row, {Variant(), Variant::String("x")}));
  int n = 0;
  // Second round of the last case, traced: rows 2 and 3 are deleted and rows 1 and 4 are both
  // renamed 'n1'. The edit of row 1 matches and applies, row 2 is the first failure, row 3 the
  // second, which exceeds the maximum of 1. Row 4 would fail too, being 'n1' and not 'n4', so a
  // count of 2 rather than 3 proves that applying stopped; "n1 n1 n9" proves that row 1 was put
  // back.
  for (const Round& round : GetParam().rounds) {
    SCOPED_TRACE("round " + std::to_string(++n));
    for (const std::string& sql : round.other_client) Exec(sql);
    Applied applied = Apply(before.fields, changes, round.max_errors);
    EXPECT_EQ(applied.error_count, round.error_count);
    if (round.only_error != nullptr) {
      ASSERT_EQ(applied.errors.changes.size(), 1u);
      EXPECT_EQ(applied.errors.changes[0].error_message, round.only_error);
      EXPECT_EQ(applied.errors.changes[0].error_index, round.only_error_row);
      // The error carries the row as the client knew it, not as the other client left it.
      EXPECT_EQ(applied.errors.changes[0].old_values, before.rows[round.only_error_row]);
    }
    EXPECT_EQ(Names(), round.names);
  }
}

// In the first two cases row 2 has SUM 99 where the edit expects 2.5, so its edit finds no row.
// They differ only in the maximum: -1 keeps the edits of rows 1 and 3, 0 undoes them.
INSTANTIATE_TEST_SUITE_P(
    MaxErrors, ProviderMaxErrorsTest,
    ::testing::Values(
        MaxErrorsCase{"ARowChangedByAnotherClientFailsAndTheOthersApply", 3,
                      {{{"UPDATE T SET SUM = 99 WHERE ID = 2"}, -1, 1, "x n2 x ", "Record changed by another user", 1}}},
        MaxErrorsCase{"MaxErrorsZeroRollsBackTheWholeCall", 3,
                      {{{"UPDATE T SET SUM = 99 WHERE ID = 2"}, 0, 1, "n1 n2 n3 "}}},
        // One error too many in the second round: nothing stays, and applying
        // stops at the second failure.
        MaxErrorsCase{"ErrorsWithinMaxErrorsKeepTheRest", 4,
                      {{{"DELETE FROM T WHERE ID IN (2, 3)"}, 2, 2, "x x "},
                       {{"UPDATE T SET NAME = 'n1'", "INSERT INTO T VALUES (9, 'n9', 0, NULL, NULL)"},
                        1,
                        2,
                        "n1 n1 n9 "}}}),
    [](const ::testing::TestParamInfo<MaxErrorsCase>& info) { return std::string(info.param.name); });

// Two identical rows can't be told apart by their values, so the edit hits both. Although -1 keeps
// the call going, the edit itself has to be taken back, or both rows would read "one".
TEST_F(ProviderApplyTest, AnEditThatTouchesTwoRowsFailsAndIsUndone) {
  Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))");
  Exec("INSERT INTO T VALUES (1, 'twin')");
  Exec("INSERT INTO T VALUES (1, 'twin')");
  MakeProvider("SELECT * FROM T", "QueryT");
  DataPacket before = FetchAll();
  Applied applied = Apply(before.fields, {Modify(before.rows[0], {Variant(), Variant::String("one")})}, -1);
  EXPECT_EQ(applied.error_count, 1);
  EXPECT_EQ(applied.errors.changes.at(0).error_message, "Update affected more than 1 record.");
  EXPECT_EQ(Names(), "twin twin ");
}

TEST_F(ProviderApplyTest, AStatementErrorFailsItsRowWithTheEnginesText) {
  Exec("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20))");
  MakeProvider("SELECT * FROM T", "QueryT");
  // The table is empty and only the field list is needed for inserts.
  DataPacket meta = Fetch(0).packet;
  DeltaChange bad, good;
  bad.kind = good.kind = ChangeKind::kInsert;
  bad.new_values = {Variant::Null(), Variant::String("bad")};
  good.new_values = {Variant::Integer(2), Variant::String("good")};
  // The bad row goes first, so the good one shows that a failed statement does not spoil those
  // after it.
  Applied applied = Apply(meta.fields, {bad, good}, -1);
  EXPECT_EQ(applied.error_count, 1);
  EXPECT_EQ(applied.errors.changes.at(0).error_message, "NOT NULL constraint failed: T.ID");
  EXPECT_EQ(Names(), "good ");
}

TEST_F(ProviderApplyTest, AJoinWritesItsFirstTable) {
  Exec("CREATE TABLE UplanZ (SSS INTEGER, GOD INTEGER, ZIKL INTEGER, NN INTEGER, HOURS FLOAT)");
  Exec("CREATE TABLE Uplan (SSS INTEGER, GOD INTEGER, ZIKL INTEGER, NN INTEGER, NAME VARCHAR(40))");
  Exec("INSERT INTO UplanZ VALUES (1, 2024, 3, 4, 36)");
  Exec("INSERT INTO Uplan VALUES (1, 2024, 3, 4, 'Physics')");
  MakeProvider("SELECT *  FROM UplanZ U1,Uplan U\r\nWHERE U.SSS=U1.SSS and U.GOD=U1.GOD and U.ZIKL=U1.ZIKL and \r\n"
               "U.NN=U1.NN",
               "QueryUswed");
  DataPacket before = FetchAll();
  // Five columns from each table, the first table's at 0 to 4 and the second's at 5 to 9.
  ASSERT_EQ(before.fields.size(), 10u);
  std::vector<Variant> changes(10);
  changes[4] = Variant::Double(72);                 // UplanZ.HOURS
  changes[9] = Variant::String("not written");      // Uplan.NAME: another table
  Applied applied = Apply(before.fields, {Modify(before.rows[0], changes)}, 0);
  // The change to the second table's column is dropped silently; it does not count as an error.
  EXPECT_EQ(applied.error_count, 0);
  DataPacket after = FetchAll();
  EXPECT_EQ(after.rows.at(0)[4], Variant::Double(72));
  EXPECT_EQ(after.rows.at(0)[9], Variant::String("Physics"));
}

TEST_F(ProviderApplyTest, ColumnsComeFromOrigins) {
  Exec("CREATE TABLE B0 (P0 FLOAT, REALNAME VARCHAR(10))");
  Exec("INSERT INTO B0 VALUES (1, 'a')");
  MakeProvider("SELECT * FROM B0", "AdHocQuery");
  // The third part of an origin names the column, and a dot inside quotes does not split. The
  // field SHOWN has no column of that name in B0, so the edit works only if REALNAME is taken from
  // the origin.
  std::vector<FieldDef> fields = {{"P0", FieldKind::kFloat, 0, false, "\"B0.DB\".P0"},
                                  {"SHOWN", FieldKind::kString, 10, false, "DB.\"B0.DB\".REALNAME"}};
  Applied applied =
      Apply(fields, {Modify({Variant::Double(1), Variant::String("a")}, {Variant(), Variant::String("b")})}, 0);
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_EQ(FetchAll().rows.at(0)[1], Variant::String("b"));
}

TEST_F(ProviderApplyTest, TheTableIsTakenFromTheCurrentText) {
  MakeTable(1);
  Exec("CREATE TABLE T2 (ID INTEGER, NAME VARCHAR(20))");
  DataPacket meta = Fetch(0).packet;
  query_->SetSqlText("SELECT * FROM T2");
  DeltaChange insert;
  insert.kind = ChangeKind::kInsert;
  insert.new_values = {Variant::Integer(5), Variant::String("t2")};
  // With empty origins the field names themselves serve as the column names.
  std::vector<FieldDef> fields = {{"ID", FieldKind::kInteger, 0, false, ""}, {"NAME", FieldKind::kString, 20, false, ""}};
  EXPECT_EQ(Apply(fields, {insert}, 0).error_count, 0);
  // The provider now reads T2, which was empty, so the one row is the inserted one; an insert into
  // T would leave none here.
  EXPECT_EQ(FetchAll().rows.size(), 1u);
}

TEST_F(ProviderApplyTest, AMalformedDeltaChangesNothing) {
  MakeTable(2);
  const std::string fields =
      "<METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
      "<FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS></METADATA>";
  // In the first delta the faulty row comes second, so a provider that applied rows while still
  // reading could already have carried out the first.
  const struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"<DATAPACKET>" + fields + "<ROWDATA><ROW RowState=\"2\" ID=\"1\"/><ROW RowState=\"8\" ID=\"2\"/>"
       "</ROWDATA></DATAPACKET>",
       "Invalid delta packet: row 2: a modified row without its original row"},
      // An insert that would otherwise go in with the text "a&h;b".
      {"<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY h \"expanded\">]><DATAPACKET>" + fields +
           "<ROWDATA><ROW RowState=\"4\" ID=\"7\" NAME=\"a&h;b\"/></ROWDATA></DATAPACKET>",
       "Invalid delta packet: a document type declaration (DOCTYPE) is not allowed"},
  };
  std::int32_t errors = -1;
  Variant owner;
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf<Error>([&] {
                provider_->ApplyUpdates(Variant::Bytes(ByteArray(c.text.begin(), c.text.end())), -1, errors, owner);
              }),
              c.error);
    EXPECT_EQ(Names(), "n1 n2 ") << c.text;
  }
  // Something other than bytes is refused outright, while a null delta below is a call with
  // nothing to do: it answers null and sets the error count to 0.
  EXPECT_TRUE(ErrorOf<Error>([&] { provider_->ApplyUpdates(Variant::Array({}), -1, errors, owner); }) ==
              "Invalid variant type conversion");
  EXPECT_TRUE(provider_->ApplyUpdates(Variant::Null(), -1, errors, owner).is_null());
  EXPECT_EQ(errors, 0);
}

TEST_F(ProviderApplyTest, ATextWithoutATableRefusesEdits) {
  MakeTable(1);
  // Fetched while the text still names T, as the new text could not supply these rows.
  DataPacket before = FetchAll();
  query_->SetSqlText("SELECT 1");
  std::int32_t errors = -1;
  Variant owner;
  DeltaPacket delta{before.fields, {Modify(before.rows[0], {Variant(), Variant::String("x")})}};
  // Thrown for the whole call and not counted as a row's failure, even though the maximum is -1.
  EXPECT_EQ(ErrorOf<Error>([&] {
              provider_->ApplyUpdates(Variant::Bytes(WriteDeltaPacket(delta)), -1, errors, owner);
            }),
            "Unable to find a table name in the SQL text");
}

}  // namespace
}  // namespace dravel
