// Edits a client sends back: written into the first table of the query's
// text, located by the old values, conflicts reported per row.
#include "platform/cp1251.h"
#include "server_harness.h"

namespace dravel::test_support {
namespace {

// 1 January 2024 is day 45292, and 29 February comes 59 days later.
constexpr double k2024_02_29 = 45351;  // days since 1899-12-30

using ServerEdits = ServerTest;

// One delta carries a modification, a deletion and an insertion. The result is read twice, through
// the provider and straight from the database, so a value garbled the same way in both directions
// of the wire would still show.
TEST_F(ServerEdits, InsertModifyDeleteRoundTripWithNullsDoublesDatesAndCyrillic) {
  Client client(server());
  // A text of a provider over another table: edits go to the table of the text.
  client.Request("Provider1", "SELECT P0, P1, P9, P10, P14, P33, P48 FROM B0 WHERE P0 <= 3 OR P0 = 1000 ORDER BY P0");
  // Rows 1, 2 and 3 match now. The query also admits P0 = 1000, so the inserted row appears in the
  // second fetch, where ORDER BY puts it last. These rows also supply the old values for the
  // delta.
  const Fetched before = client.Fetch("Provider1");
  ASSERT_EQ(before.recs_out, 3);

  const Variant surname = Variant::String(W1251("Ёлкина-Щукина"));
  // The line break, "&" and "<" have to come back unescaped and unaltered.
  const Variant memo = Variant::String(W1251("строка 1\r\nстрока 2 & <3>"));
  const Variant tiny = Variant::Double(-1e-310);  // a subnormal double keeps its bits
  // A zero byte would end a C string, and 0x98 has no character in code page 1251, so these bytes
  // survive only if they are never handled as text.
  const Variant picture = Variant::Bytes({0, 1, 0x98, 255});
  const Applied applied = client.Apply(
      "Provider1",
      DeltaOf(before, {ModifyOf(before, 0,
                                {{"P1", surname}, {"P9", Variant::Null()}, {"P10", Variant::Double(0.1)},
                                 {"P14", memo}, {"P48", Variant::Boolean(true)}}),
                       DeleteOf(before, 1),
                       InsertOf(before, {{"P0", Variant::Double(1000)}, {"P1", Variant::String(W1251("Новый"))},
                                         {"P9", Variant::Date(k2024_02_29)}, {"P10", tiny}, {"P33", picture},
                                         {"P48", Variant::Boolean(false)}})}));
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_TRUE(applied.result.is_null());

  const Fetched after = client.Fetch("Provider1");
  ASSERT_EQ(after.recs_out, 3);
  // Starting from the old row checks the columns left out of the edit as well: P0 and P33 must
  // keep their values.
  std::vector<Variant> modified = before.rows[0];
  modified[after.Field("P1")] = surname;
  modified[after.Field("P9")] = Variant::Null();
  modified[after.Field("P10")] = Variant::Double(0.1);
  modified[after.Field("P14")] = memo;
  modified[after.Field("P48")] = Variant::Boolean(true);
  EXPECT_EQ(after.rows[0], modified);
  EXPECT_EQ(after.rows[1], before.rows[2]);  // row 2 is gone, row 3 untouched
  // Values stand in the order of the SELECT list. P14 was not given to InsertOf, so it is expected
  // as null.
  const std::vector<Variant> inserted = {Variant::Double(1000), Variant::String(W1251("Новый")),
                                         Variant::Date(k2024_02_29), tiny, Variant::Null(), picture,
                                         Variant::Boolean(false)};
  EXPECT_EQ(after.rows[2], inserted);

  // What the database itself holds.
  const std::vector<SqlRow> stored = work_dir().Sql("DB", "SELECT P1, P9, P14 FROM B0 WHERE P0 = 1");
  ASSERT_EQ(stored.size(), 1u);
  // Compared with the plain UTF-8 literal, while the client's values went through W1251, so this
  // also checks the conversion on the way into the database.
  EXPECT_EQ(stored[0][0], std::optional<std::string>("Ёлкина-Щукина"));
  EXPECT_EQ(stored[0][1], std::nullopt);
  EXPECT_EQ(stored[0][2], std::optional<std::string>("строка 1\r\nстрока 2 & <3>"));
  // The day number sent by the client is stored as a calendar date.
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT P9 FROM B0 WHERE P0 = 1000"), "2024-02-29");
  EXPECT_EQ(work_dir().Count("DB", "B0 WHERE P0 = 2"), 0);
}

// One conflict is provoked in every case. What varies is how many errors the client tolerates and
// whether the two edits without a conflict are kept.
struct ConflictCase {
  const char* name;
  // -1 sets no limit. With 1 the single conflict is still within it, and with 0 it is already too
  // many.
  std::int32_t max_errors;
  bool others_stay;
  // Makes googletest print the case's name instead of the bytes of the struct.
  friend void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.name; }
};

class ServerEditConflict : public ServerTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(ServerEditConflict, ARowChangedByAnotherClientFailsAndTheOthersApplyWithinMaxErrors) {
  Client mine(server()), theirs(server());
  // Both clients must fetch before either writes. The old NAIM in this view is then stale once the
  // other client's edit lands, and that is what makes the conflict.
  const Fetched seen = mine.Fetch("Provider1");
  const Fetched their_view = theirs.Fetch("Provider1");
  ASSERT_EQ(theirs.Apply("Provider1", DeltaOf(their_view, {ModifyOf(their_view, 1, {{"NAIM", Variant::String("theirs")}})}))
                .error_count,
            0);

  // The conflicting edit comes first, followed by a modification of another row and an insertion,
  // neither of which touches what the other client changed.
  const Applied applied = mine.Apply(
      "Provider1",
      DeltaOf(seen, {ModifyOf(seen, 1, {{"NAIM", Variant::String("mine")}}),
                     ModifyOf(seen, 2, {{"SOKR", Variant::String(W1251("ФИ-2"))}}),
                     InsertOf(seen, {{"P0", Variant::Integer(5)}, {"NAIM", Variant::String(W1251("Новый"))}})}),
      GetParam().max_errors);
  // The count is 1 in all three cases, also where the limit of 0 makes the other edits fall away.
  EXPECT_EQ(applied.error_count, 1);
  ASSERT_EQ(applied.errors.size(), 1u);
  EXPECT_EQ(applied.errors[0].error_message, "Record changed by another user");
  // The index is the position within the delta, not in the fetched rows, where this row is number
  // 1.
  EXPECT_EQ(applied.errors[0].error_index, 0);
  // The rejected value comes back to the client, while the table keeps "theirs".
  EXPECT_EQ(applied.errors[0].new_values[seen.Field("NAIM")], Variant::String("mine"));

  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT NAIM FROM S1 WHERE P0 = 2"), "theirs");
  // With a limit of 0 the row shows its original "ФИ", so a valid edit in the same delta does not
  // stay either.
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT SOKR FROM S1 WHERE P0 = 3"), GetParam().others_stay ? "ФИ-2" : "ФИ");
  EXPECT_EQ(work_dir().Count("DB", "S1 WHERE P0 = 5"), GetParam().others_stay ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(MaxErrors, ServerEditConflict,
                         ::testing::Values(ConflictCase{"AllThatCan", -1, true}, ConflictCase{"OneTolerated", 1, true},
                                           ConflictCase{"NoneTolerated", 0, false}),
                         [](const ::testing::TestParamInfo<ConflictCase>& info) { return info.param.name; });

TEST_F(ServerEdits, EditsThroughProvUswedLandInUplanZ) {
  Client client(server());
  const Fetched joined = client.Fetch("ProvUswed");
  ASSERT_GT(joined.recs_out, 0);
  // The join matches UplanZ and Uplan on these four columns, so one condition finds the row in
  // either table.
  const std::string key = "SSS = " + std::to_string(joined.Value(0, "SSS").integer()) +
                          " AND GOD = " + std::to_string(joined.Value(0, "GOD").integer()) +
                          " AND ZIKL = " + std::to_string(joined.Value(0, "ZIKL").integer()) +
                          " AND NN = " + std::to_string(joined.Value(0, "NN").integer());
  // Read before the edit, since the check below needs the value Uplan held until then.
  const std::string plan_before = work_dir().SqlValue("DBU", "SELECT DISC FROM Uplan WHERE " + key);

  // PRIM is UplanZ's; DISC comes from the joined Uplan and is not written.
  const Applied applied = client.Apply(
      "ProvUswed", DeltaOf(joined, {ModifyOf(joined, 0, {{"PRIM", Variant::String(W1251("зачёт с оценкой"))},
                                                         {"DISC", Variant::String("other")}})}));
  // The changed DISC is passed over without counting as an error.
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_EQ(work_dir().SqlValue("DBU", "SELECT PRIM FROM UplanZ WHERE " + key), "зачёт с оценкой");
  EXPECT_EQ(work_dir().SqlValue("DBU", "SELECT DISC FROM Uplan WHERE " + key), plan_before);
}

}  // namespace
}  // namespace dravel::test_support

namespace dravel::test_support {
namespace {

// A query of the client's left open between packets (AdHocProvider over B0,
// on DB) while another client writes to DB: the first client's edits through
// another dataset on DB still apply, and its open query reads on.
class ServerEditsBesideAnOpenQuery : public ServerTest {
 protected:
  // 200 rows are enough for a packet of 10 to leave the query unfinished.
  ServerEditsBesideAnOpenQuery() : ServerTest(/*b0_rows=*/200) {}
};

TEST_F(ServerEditsBesideAnOpenQuery, EditsApplyAfterAnotherClientWroteAndTheOpenQueryReadsOn) {
  Client reader(server());
  Client other(server());
  ASSERT_EQ(reader.Fetch("AdHocProvider", 10).recs_out, 10);  // B0 stays open on row 11

  const Fetched s1_other = other.Fetch("Provider1");
  // The other client edits row 1 and the reader row 0, so two rows are needed and the edits do not
  // conflict.
  ASSERT_GE(s1_other.recs_out, 2);
  ASSERT_EQ(other.Apply("Provider1", DeltaOf(s1_other, {ModifyOf(s1_other, 1, {{"NAIM", Variant::String("other")}})}))
                .error_count,
            0);

  const Fetched s1 = reader.Fetch("Provider1");
  EXPECT_EQ(s1.Value(1, "NAIM"), Variant::String("other"));  // a new query sees the other's edit
  // In SQLite's WAL mode a read transaction older than another connection's commit cannot turn
  // into a writing one. The edit therefore cannot go through the snapshot of the open B0 query.
  // The limit of 0 lets no error pass.
  const Applied applied =
      reader.Apply("Provider1", DeltaOf(s1, {ModifyOf(s1, 0, {{"NAIM", Variant::String("mine")}})}), 0);
  EXPECT_EQ(applied.error_count, 0);
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT NAIM FROM S1 ORDER BY P0 LIMIT 1"), "mine");

  // 200 rows less the 10 already delivered. A query restarted by the edit would give 200, and one
  // that was closed would not give 190 either.
  EXPECT_EQ(reader.Fetch("AdHocProvider").recs_out, 190);  // the rest of B0
}

}  // namespace
}  // namespace dravel::test_support
