// Edits given as FIELD=VALUE or CSV, planned into delta packets against the
// rows as fetched.
#include "client/edit_plan.h"

#include <gtest/gtest.h>

#include "client/client_errors.h"
#include "platform/cp1251.h"

namespace dravel::client {
namespace {

// Provider1's S1 as the demo has it, plus a date, a float and a read-only field.
DataPacket Current() {
  DataPacket packet;
  // The tests address fields by position: P0 is 0, NAIM 1, DR 2, K 3, MAX 4. A change to this
  // order changes what they check.
  packet.fields = {{"P0", FieldKind::kInteger, 0, false, "S1.P0"},
                   {"NAIM", FieldKind::kString, 60, false, "S1.NAIM"},
                   {"DR", FieldKind::kDate, 0, false, "S1.DR"},
                   {"K", FieldKind::kFloat, 0, false, "S1.K"},
                   {"MAX", FieldKind::kFloat, 0, true, ""}};
  auto row = [](int p0, const char* naim, double dr, const Variant& k) {
    return std::vector<Variant>{Variant::Integer(p0), Variant::String(W1251(naim)), Variant::Date(dr), k,
                                Variant::Double(1)};
  };
  // Rows 2 and 3 share the name "Химия", so a condition on NAIM alone picks two rows. K is null in
  // row 2, to give conditions on null something to find.
  packet.rows = {row(1, "Физика", 45322, Variant::Double(0.5)), row(2, "Химия", 45323, Variant::Null()),
                 row(3, "Химия", 45324, Variant::Double(2))};
  return packet;
}

EditRequest Request(std::vector<Assignment> where, std::vector<Assignment> set) {
  return {std::move(where), std::move(set)};
}

TEST(PlanEdits, UpdatePicksTheRowAndKeepsItsOldValues) {
  const DataPacket current = Current();
  // Field names match without regard to case: p0 finds P0. An assignment without a value
  // (std::nullopt) stands for null. The final false is the "all" switch and demands that exactly
  // one row is picked.
  const DeltaPacket delta =
      PlanEdits(EditKind::kUpdate, current, {Request({{"p0", "2"}}, {{"NAIM", "Биология"}, {"K", std::nullopt}})},
                false);
  ASSERT_EQ(delta.changes.size(), 1u);
  const DeltaChange& change = delta.changes[0];
  EXPECT_EQ(change.kind, ChangeKind::kModify);
  EXPECT_EQ(change.old_values, current.rows[1]);
  ASSERT_EQ(change.new_values.size(), current.fields.size());
  // An empty Variant means that the field is not touched, a null one that it is set to null.
  // Confusing the two would either wipe fields nobody named or lose a requested null.
  EXPECT_TRUE(change.new_values[0].is_empty());  // unchanged
  EXPECT_EQ(change.new_values[1], Variant::String(W1251("Биология")));
  EXPECT_TRUE(change.new_values[3].is_null());   // set to null
  EXPECT_EQ(delta.fields.size(), current.fields.size());
}

TEST(PlanEdits, ValuesCompareByTheirFieldsKind) {
  const DataPacket current = Current();
  struct Case {
    std::vector<Assignment> where;
    std::size_t row;
  };
  // Each case must narrow the rows to one, or PlanEdits throws. Several conditions hold together:
  // in the last case NAIM leaves rows 2 and 3, and K, read as the number 2, leaves row 3, which
  // has index 2.
  const Case cases[] = {
      {{{"DR", "2024-01-31"}}, 0},
      {{{"DR", "01.02.2024"}}, 1},  // DD.MM.YYYY too
      {{{"K", "0.50"}}, 0},         // as numbers, not as texts
      {{{"K", ""}}, 1},             // an empty value is null outside texts
      {{{"K", std::nullopt}}, 1},
      {{{"NAIM", "Химия"}, {"K", "2e0"}}, 2},
  };
  for (const Case& c : cases) {
    const DeltaPacket delta = PlanEdits(EditKind::kDelete, current, {Request(c.where, {})}, false);
    ASSERT_EQ(delta.changes.size(), 1u) << c.row;
    EXPECT_EQ(delta.changes[0].kind, ChangeKind::kDelete);
    EXPECT_EQ(delta.changes[0].old_values, current.rows[c.row]) << c.row;
  }
}

TEST(PlanEdits, RowsPickedMustBeOneUnlessAll) {
  const DataPacket current = Current();
  EXPECT_THROW(PlanEdits(EditKind::kDelete, current, {Request({{"NAIM", "Химия"}}, {})}, false), CommandError);
  // The "all" switch lifts the limit of one row but not the need for a match: P0=9 finds nothing
  // and is still refused.
  EXPECT_THROW(PlanEdits(EditKind::kDelete, current, {Request({{"P0", "9"}}, {})}, true), CommandError);
  EXPECT_EQ(PlanEdits(EditKind::kDelete, current, {Request({{"NAIM", "Химия"}}, {})}, true).changes.size(), 2u);
}

TEST(PlanEdits, InsertFillsNullsAndRefusesWhatCannotBe) {
  const DataPacket current = Current();
  const DeltaPacket delta = PlanEdits(EditKind::kInsert, current, {Request({}, {{"P0", "4"}, {"DR", "2024-02-29"}})},
                                      false);
  ASSERT_EQ(delta.changes.size(), 1u);
  EXPECT_EQ(delta.changes[0].kind, ChangeKind::kInsert);
  EXPECT_EQ(delta.changes[0].new_values[0], Variant::Integer(4));
  // NAIM is not given. In an insert such a field becomes null, not empty as in an update, because
  // there is no old value to keep.
  EXPECT_TRUE(delta.changes[0].new_values[1].is_null());
  // Row 1's date 45322 is 2024-01-31, and 29 days later is 45351, the leap day.
  EXPECT_EQ(delta.changes[0].new_values[2], Variant::Date(45351));

  const std::vector<EditRequest> refused = {
      Request({}, {{"NOSUCH", "1"}}),  // unknown field
      Request({}, {{"P0", "1.5"}}),    // not an integer
      Request({}, {{"DR", "31.02"}}),  // not a date
      Request({}, {{"MAX", "1"}}),     // read-only
      Request({{"P0", "1"}}, {{"P0", "2"}}),  // insert takes no --where
  };
  // One request to a call, so that each is refused for its own mistake. These are UsageErrors,
  // mistakes in the request itself, unlike the CommandErrors above, which depend on the rows
  // fetched.
  for (const EditRequest& request : refused) {
    EXPECT_THROW(PlanEdits(EditKind::kInsert, current, {request}, false), UsageError);
  }
}

TEST(PlanEdits, TheDeltaPacketReadsBackAsPlanned) {
  const DataPacket current = Current();
  const DeltaPacket delta = PlanEdits(
      EditKind::kUpdate, current, {Request({{"P0", "1"}}, {{"NAIM", "Ёлка, \"x\""}, {"DR", std::nullopt}})}, false);
  // The delta mixes a text with a quote and a non-ASCII letter, a null (DR) and untouched fields
  // (P0, K). The comparison of the new values holds just if the packet keeps null and untouched
  // apart.
  const DeltaPacket read = ReadDeltaPacket(WriteDeltaPacket(delta));
  ASSERT_EQ(read.changes.size(), 1u);
  EXPECT_EQ(read.changes[0].old_values, delta.changes[0].old_values);
  EXPECT_EQ(read.changes[0].new_values, delta.changes[0].new_values);
}

TEST(RequestsFromCsv, HeaderNamesFieldsKeysPickRows) {
  const std::vector<CsvRecord> records = {
      {{"P0"}, {"NAIM"}, {"K"}},
      {{"1"}, {"Физика-2"}, {"", true}},
      {{"3"}, {""}},  // fewer fields than the header: the rest is not given
  };
  const EditRequest common = Request({}, {{"DR", "2024-03-01"}});
  // The key column P0 goes into where, the other columns into set. The assignments of the common
  // request come first, so DR has index 0, NAIM 1 and K 2.
  const auto updates = RequestsFromCsv(EditKind::kUpdate, records, {"P0"}, common);
  ASSERT_EQ(updates.size(), 2u);
  ASSERT_EQ(updates[0].where.size(), 1u);
  EXPECT_EQ(updates[0].where[0].field, "P0");
  ASSERT_EQ(updates[0].set.size(), 3u);  // DR, NAIM, K
  EXPECT_EQ(updates[0].set[1].value, "Физика-2");
  EXPECT_FALSE(updates[0].set[2].value.has_value());  // null
  // The short record has no K, so there are just DR and NAIM. A field that is not given stays out
  // of the request, and row 3 keeps its K, whereas the null cell of the first record sets K to
  // null.
  EXPECT_EQ(updates[1].set.size(), 2u);

  // Without keys, a delete uses each given column as a condition: P0, NAIM and K for the first
  // record.
  const auto deletes = RequestsFromCsv(EditKind::kDelete, records, {}, {});
  EXPECT_EQ(deletes[0].where.size(), 3u);
  EXPECT_TRUE(deletes[0].set.empty());
  const auto inserts = RequestsFromCsv(EditKind::kInsert, records, {}, {});
  EXPECT_EQ(inserts[1].set.size(), 2u);

  EXPECT_THROW(RequestsFromCsv(EditKind::kUpdate, records, {}, {}), UsageError);       // no key
  EXPECT_THROW(RequestsFromCsv(EditKind::kUpdate, records, {"X"}, {}), UsageError);    // unknown key
  EXPECT_THROW(RequestsFromCsv(EditKind::kInsert, {}, {}, {}), UsageError);           // no header
  EXPECT_THROW(RequestsFromCsv(EditKind::kInsert, {{{"A"}}, {{"1"}, {"2"}}}, {}, {}), UsageError);  // too wide

  // The planned updates against the rows: row 1 changes, row 3 too.
  const DeltaPacket delta = PlanEdits(EditKind::kUpdate, Current(), updates, false);
  ASSERT_EQ(delta.changes.size(), 2u);
  EXPECT_EQ(delta.changes[1].old_values[0], Variant::Integer(3));
  // The cell is empty but not marked null, so a text field receives the empty text.
  EXPECT_EQ(delta.changes[1].new_values[1], Variant::String(""));
}

TEST(ParseAssignment, SplitsAtTheFirstEquals) {
  const Assignment a = ParseAssignment("NAIM=a=b");
  EXPECT_EQ(a.field, "NAIM");
  EXPECT_EQ(a.value, "a=b");
  // The value is present and empty, which is not the same as std::nullopt. What it means is
  // settled later by the field's kind: for a float such as K it is null, for a text it is the
  // empty text.
  EXPECT_EQ(ParseAssignment("X=").value, "");
  EXPECT_THROW(ParseAssignment("NAIM"), UsageError);
  EXPECT_THROW(ParseAssignment("=1"), UsageError);
}

}  // namespace
}  // namespace dravel::client
