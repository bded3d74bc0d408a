/*
 * Fetches packets from a provider over a query and checks which rows arrive and whether the query
 * stays open between calls. A fetch opens the closed query, delivers up to the asked count and
 * leaves it open until the rows run out, so each call goes on from the last one unless it asks for
 * a reset. Further tests cover refused command texts, parameters and the two request calls. The
 * last one compares the packet's bytes with those written value by value.
 */
#include <gtest/gtest.h>

#include "platform/cp1251.h"
#include "provider/data_packet_writer.h"
#include "provider/packet_format.h"
#include "provider_fixture.h"

namespace dravel {
namespace {

using test_support::ErrorOf;

class ProviderFetchTest : public testing::ProviderTest {
 protected:
  // S1 with rows P0 = 1..n.
  void MakeRows(int n) {
    Exec("CREATE TABLE S1 (P0 INTEGER, NAME VARCHAR(20))");
    for (int i = 1; i <= n; ++i) Exec("INSERT INTO S1 VALUES (" + std::to_string(i) + ", 'r" + std::to_string(i) + "')");
  }
  // Reads the first column as an integer, so the queries must put a non-null P0 first.
  static std::vector<int> Keys(const DataPacket& packet) {
    std::vector<int> keys;
    for (const auto& row : packet.rows) keys.push_back(row.at(0).integer());
    return keys;
  }
  // Both ends are included; an end below the start gives an empty list.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
};

TEST_F(ProviderFetchTest, PacketsOfTenFromTwentyFiveThenTheTextRunsAgain) {
  MakeRows(25);
  MakeProvider("SELECT * FROM S1\r\nORDER BY P0");
  Fetched first = Fetch(10);
  EXPECT_EQ(first.recs_out, 10);
  EXPECT_EQ(Keys(first.packet), Range(1, 10));
  EXPECT_TRUE(query_->active());
  Fetched second = Fetch(10);
  EXPECT_EQ(Keys(second.packet), Range(11, 20));
  EXPECT_TRUE(query_->active());
  // Five rows for a count of ten: falling short tells the provider that the rows have run out, and
  // it closes the query.
  Fetched last = Fetch(10);
  EXPECT_EQ(last.recs_out, 5);
  EXPECT_EQ(Keys(last.packet), Range(21, 25));
  EXPECT_FALSE(query_->active());

  Exec("INSERT INTO S1 VALUES (26, 'new')");
  // The closed query is opened again, so this fetch starts at row 1 and sees the row added since.
  Fetched all = Fetch(-1);
  EXPECT_EQ(all.recs_out, 26);
  EXPECT_EQ(Keys(all.packet), Range(1, 26));
  EXPECT_FALSE(query_->active());
}

TEST_F(ProviderFetchTest, ExactlyTheRestStaysOpenUntilAnEmptyPacket) {
  MakeRows(10);
  MakeProvider("SELECT * FROM S1 ORDER BY P0");
  // The packet is full before the end is met, so the provider can't know yet that nothing follows.
  // It takes the next call, with no rows, to close the query.
  EXPECT_EQ(Fetch(10).recs_out, 10);
  EXPECT_TRUE(query_->active());
  Fetched empty = Fetch(10);
  EXPECT_EQ(empty.recs_out, 0);
  // Even a packet without rows describes both fields.
  EXPECT_EQ(empty.packet.fields.size(), 2u);
  EXPECT_FALSE(query_->active());
}

TEST_F(ProviderFetchTest, CountZeroDeliversTheFieldsOnly) {
  MakeRows(3);
  MakeProvider("SELECT * FROM S1");
  Fetched meta = Fetch(0, packet::kGetMetaData);
  EXPECT_EQ(meta.recs_out, 0);
  ASSERT_EQ(meta.packet.fields.size(), 2u);
  EXPECT_EQ(meta.packet.fields[1].name, "NAME");
  EXPECT_EQ(meta.packet.fields[1].size, 20);
  EXPECT_EQ(meta.packet.fields[1].origin, "S1.NAME");
  EXPECT_TRUE(meta.packet.rows.empty());
  // Asking for the fields alone uses up no row: the next fetch still starts at the first.
  EXPECT_EQ(Keys(Fetch(-1).packet), Range(1, 3));
}

TEST_F(ProviderFetchTest, ResetStartsOverFromTheFirstRow) {
  MakeRows(25);
  MakeProvider("SELECT * FROM S1 ORDER BY P0");
  Fetch(10);
  // A reset with a count of 0 only closes the query; with a count, as below, it starts over and
  // delivers in the same call.
  Fetched reset = Fetch(0, packet::kGetReset);
  EXPECT_EQ(reset.recs_out, 0);
  EXPECT_FALSE(query_->active());
  EXPECT_EQ(Keys(Fetch(5).packet), Range(1, 5));
  EXPECT_EQ(Keys(Fetch(5, packet::kGetReset).packet), Range(1, 5));
  EXPECT_EQ(Keys(Fetch(5).packet), Range(6, 10));
}

TEST_F(ProviderFetchTest, AQueryOpenedElsewhereIsNotClosedByTheProvider) {
  MakeRows(3);
  MakeProvider("SELECT * FROM S1 ORDER BY P0");
  query_->Open();
  // Moves to the second row, and the provider delivers from wherever the query stands.
  query_->Next();
  EXPECT_EQ(Keys(Fetch(-1).packet), Range(2, 3));
  // The rows ran out, yet the query stays open: the provider closes only a query it opened itself.
  // A reset goes back to the first row without closing it either.
  EXPECT_TRUE(query_->active());
  EXPECT_EQ(Keys(Fetch(-1, packet::kGetReset).packet), Range(1, 3));
  EXPECT_TRUE(query_->active());
}

TEST_F(ProviderFetchTest, CommandTextIsRefusedAndNothingChanges) {
  MakeRows(25);
  MakeProvider("SELECT * FROM S1 ORDER BY P0");
  Fetch(10);
  std::int32_t recs = -1;
  Variant params, owner;
  EXPECT_EQ(ErrorOf<Error>([&] { provider_->GetRecords(10, recs, 0, "SELECT 1", params, owner); }),
            "CommandText changes are not allowed");
  EXPECT_EQ(ErrorOf<Error>([&] { provider_->Execute("DELETE FROM S1", params, owner); }),
            "CommandText changes are not allowed");
  // The text comes back with a line break after its last line, which the query adds.
  EXPECT_EQ(query_->SqlText(), "SELECT * FROM S1 ORDER BY P0\r\n");
  EXPECT_TRUE(query_->active());
  // Ten rows were delivered before the refused calls, so going on at 11 shows that neither of them
  // moved or reopened the query.
  EXPECT_EQ(Keys(Fetch(10).packet), Range(11, 20));
}

TEST_F(ProviderFetchTest, AFailedOpenFailsTheFetchAndLeavesTheQueryClosed) {
  MakeProvider("SELECT * FROM Missing");
  // The engine's message arrives with the query's name in front.
  EXPECT_EQ(ErrorOf<Error>([&] { Fetch(-1); }), "QueryS1: no such table: Missing");
  EXPECT_FALSE(query_->active());
  EXPECT_EQ(query_->SqlText(), "SELECT * FROM Missing\r\n");
}

TEST_F(ProviderFetchTest, ExecuteRunsTheTextOnlyWhenTheQueryIsClosed) {
  MakeRows(25);
  MakeProvider("SELECT * FROM S1");
  // Takes 10 of 25 rows, which leaves the query open for the refusal that follows.
  Fetch(10);
  Variant params, owner;
  EXPECT_EQ(ErrorOf<Error>([&] { provider_->Execute("", params, owner); }),
            "QueryS1: Cannot perform this operation on an open dataset");
  // Execute passes after this where it was just refused, so giving the query a new text also
  // closes it.
  query_->SetSqlText("DELETE FROM S1 WHERE P0 > 5");
  provider_->Execute("", params, owner);
  query_->SetSqlText("SELECT * FROM S1 ORDER BY P0");
  EXPECT_EQ(Keys(Fetch(-1).packet), Range(1, 5));
}

TEST_F(ProviderFetchTest, ParamsAreNullWithoutParametersAndValuelessWithThem) {
  MakeRows(1);
  MakeProvider("SELECT * FROM S1");
  Variant owner;
  EXPECT_TRUE(provider_->GetParams(owner).is_null());
  query_->SetSqlText("SELECT * FROM S1 WHERE P0 = :KEY");
  Variant params = provider_->GetParams(owner);
  ASSERT_EQ(params.kind(), Variant::Kind::kArray);
  ASSERT_EQ(params.array().size(), 1u);
  // Each parameter is a pair of its name and a value, here still empty; fetching without a value
  // for it fails and names it.
  EXPECT_EQ(params.array()[0], Variant::Array({Variant::String("KEY"), Variant()}));
  EXPECT_EQ(ErrorOf<Error>([&] { Fetch(-1); }), "QueryS1: No value for parameter 'KEY'");
}

TEST_F(ProviderFetchTest, DataRequestHandsTheValueToTheHandlerAndAnswersEmpty) {
  MakeProvider("SELECT 1");
  Variant seen;
  provider_->set_on_data_request([&](CustomProvider&, const Variant& input, Variant&) { seen = input; });
  // The text is handed on as plain data and not run. The answer is an empty Variant, unlike
  // RowRequest's null below.
  EXPECT_TRUE(provider_->DataRequest(Variant::String("SELECT 2")).is_empty());
  EXPECT_EQ(seen, Variant::String("SELECT 2"));
}

TEST_F(ProviderFetchTest, RowRequestAnswersNull) {
  MakeProvider("SELECT 1");
  Variant owner;
  EXPECT_TRUE(provider_->RowRequest(Variant::Bytes({}), 1, owner).is_null());
}

TEST_F(ProviderFetchTest, CyrillicTextsAndExpressionColumnsTravel) {
  Exec("CREATE TABLE S1 (P0 INTEGER, NAME VARCHAR(20))");
  other_->Execute("DB", "INSERT INTO S1 VALUES (1, ?)", {Variant::String(W1251("Ёжиков"))});
  // SQLite allows a bare column beside an aggregate and gives a single row.
  MakeProvider("SELECT MAX(P0), NAME FROM S1");
  Fetched f = Fetch(-1);
  ASSERT_EQ(f.packet.rows.size(), 1u);
  EXPECT_EQ(f.packet.fields[0].name, "MAX(P0)");
  // MAX(P0) is computed and has no column behind it to write to.
  EXPECT_TRUE(f.packet.fields[0].read_only);
  EXPECT_EQ(f.packet.rows[0][1], Variant::String(W1251("Ёжиков")));
}

// Texts go into packets straight from their UTF-8 where Windows-1251 holds
// them: the packets are byte for byte those written from the row's values.
TEST_F(ProviderFetchTest, PacketsOfAwkwardValuesAreThoseOfTheirValues) {
  Exec("CREATE TABLE T (S VARCHAR(6), C CHAR(4), M MEMO, I INTEGER, F FLOAT, B BOOLEAN, D DATE, BL BLOB)");
  // SQLite keeps a value of almost any type in any column, so these rows put blobs, numbers and
  // broken UTF-8 where texts are declared, and texts where numbers and dates are. In the last row,
  // hex of n zero bytes is n pairs of '00', so replace repeats a piece n times: 5000 times
  // 'abcdefgh' is 40000 characters.
  const char* rows[] = {
      "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
      "'', '', '', 0, 0.0, 0, '2024-01-31', X''",
      "'Ёжиков Иван', 'ab  ', 'Строка «один» — два № 3 €', 7, 0.1, 1, '1899-12-30', X'00FF10'",
      "'a&b<c>\"d''', '  ', 'line 1' || char(13, 10) || 'line 2' || char(9, 1, 31, 127), -1, 1e300, 0, NULL, "
      "X'3C263E'",
      "'日本 ä', 'x😀', 'Текст ' || char(20013) || ' и ещё', 2147483647, -0.0, 1, '2024-02-29 12:30:00', NULL",
      "CAST(X'C0AF41' AS TEXT), CAST(X'D0' AS TEXT), CAST(X'414280D096' AS TEXT), 1, 2.5, 0, 'not a date', "
      "X'D096'",
      "X'D096D097', 123, 4.5, '12', '3.25', 'TRUE', 45000, 'text in a blob'",
      "replace(hex(zeroblob(30000)), '00', 'Жx&'), replace(hex(zeroblob(5000)), '00', 'abcdefgh'), "
      "replace(hex(zeroblob(20000)), '00', 'Ёё\"–'), NULL, NULL, NULL, NULL, zeroblob(40000)",
  };
  for (const char* row : rows) Exec(std::string("INSERT INTO T VALUES (") + row + ")");
  // The second text adds computed columns, whose values do not come directly from a stored column.
  for (const char* sql : {"SELECT * FROM T", "SELECT S || C AS SC, upper(M), I, BL FROM T"}) {
    SCOPED_TRACE(sql);
    MakeProvider(sql);
    Variant params, owner;
    std::int32_t recs = 0;
    // Called directly rather than through Fetch, because the raw bytes are needed and not the
    // packet read back.
    const Variant fetched = provider_->GetRecords(-1, recs, packet::kGetMetaData, "", params, owner);
    ASSERT_EQ(recs, static_cast<std::int32_t>(std::size(rows)));

    Query values(*session_, "Values");
    values.set_database_name("DB");
    values.set_request_live(true);
    values.SetSqlText(sql);
    values.Open();
    // Built from this query's own fields, so the comparison covers the packet's field descriptions
    // as well as its rows.
    DataPacketWriter writer(values.fields());
    for (; !values.eof(); values.Next()) {
      writer.BeginRow();
      for (const Variant& value : values.row()) writer.Value(value);
      writer.EndRow();
    }
    EXPECT_EQ(fetched.bytes(), writer.Finish());
  }
}

}  // namespace
}  // namespace dravel
