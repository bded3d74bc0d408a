/*
 * Fills tables by SQL and builds the edit and rebuild requests together with the digests their
 * tables may show afterwards. A builder digests the live table, copies the database into
 * `scratch`, runs SQL of the same effect there and digests the result, so the live data stays
 * unchanged. Fill the tables first, and let nothing write to the target table between building a
 * workload and sending it, or the digests no longer describe it.
 */
#include "workloads.h"

#include <cstdio>

#include "db_files.h"

namespace dravel::test_support {

namespace {

// Changes of one edit: enough that applying them keeps the server busy for
// a while, each modify and delete scanning S1 for its row.
constexpr int kModifies = 800;
constexpr int kDeletes = 800;
constexpr int kInserts = 2400;

std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : separator) + item;
  return joined;
}

// Right-aligns the number in six places: 42 becomes four blanks and "42". A number above 999999
// would take more places and shift all that follows it in the request.
std::string Field6(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%6d", number);
  return text;
}

DeltaChange Change(ChangeKind kind, std::vector<Variant> old_values, std::vector<Variant> new_values) {
  DeltaChange change;
  change.kind = kind;
  change.old_values = std::move(old_values);
  change.new_values = std::move(new_values);
  return change;
}

}  // namespace

void GrowS1(const fs::path& db_dir, int rows) {
  // The recursion stops at 999 + rows: 4000 rows get P0 1000 to 4999.
  Exec(db_dir, "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(999 + rows) + ") INSERT INTO S1 (P0, NAIM, SOKR) SELECT i, 'row ' || i, 'r' FROM n");
}

EditWorkload MakeEditWorkload(const fs::path& db_dir, int round, bool failing_last, const fs::path& scratch) {
  // The order fixes which rows are modified and which deleted. Rows inserted by earlier rounds
  // count too, so an applied edit takes 800 rows away and adds 2400.
  const auto rows = Rows(db_dir, "SELECT P0, NAIM, SOKR FROM S1 WHERE P0 >= 1000 ORDER BY P0");
  if (rows.size() < static_cast<std::size_t>(kModifies + kDeletes)) throw std::runtime_error("S1 is too small");

  EditWorkload work;
  work.delta.fields = {{"P0", FieldKind::kInteger, 0, false, ""},
                       {"NAIM", FieldKind::kString, 60, false, ""},
                       {"SOKR", FieldKind::kString, 10, false, ""}};
  const auto old_row = [&](std::size_t i) {
    return std::vector<Variant>{Variant::Integer(std::stoi(rows[i][0])), Variant::String(rows[i][1]),
                                Variant::String(rows[i][2])};
  };
  const std::string mark = std::to_string(round);
  std::vector<std::string> modified, deleted, inserted;
  for (std::size_t i = 0; i < kModifies; ++i) {
    // The empty Variants leave P0 and NAIM alone, as the UPDATE below does.
    work.delta.changes.push_back(
        Change(ChangeKind::kModify, old_row(i), {Variant(), Variant(), Variant::String("m" + mark)}));
    modified.push_back(rows[i][0]);
  }
  // Starts where the modifies ended, so no row is both modified and deleted.
  for (std::size_t i = kModifies; i < kModifies + kDeletes; ++i) {
    work.delta.changes.push_back(Change(ChangeKind::kDelete, old_row(i), {}));
    deleted.push_back(rows[i][0]);
  }
  for (int i = 0; i < kInserts; ++i) {
    // Each round has a block of 10000 keys, more than kInserts: round 2 uses 120000 to 122399,
    // clear of round 1.
    const int p0 = 100000 + round * 10000 + i;
    const std::string naim = "new " + std::to_string(p0);
    work.delta.changes.push_back(
        Change(ChangeKind::kInsert, {}, {Variant::Integer(p0), Variant::String(naim), Variant::String("i" + mark)}));
    inserted.push_back("(" + std::to_string(p0) + ", '" + naim + "', 'i" + mark + "')");
  }
  work.s1.before = TableDigest(db_dir, "S1");
  if (failing_last) {
    // No row holds these values: "Record changed by another user".
    work.delta.changes.push_back(Change(ChangeKind::kModify,
                                        {Variant::Integer(-1), Variant::String("nobody"), Variant::String("x")},
                                        {Variant(), Variant(), Variant::String("y")}));
    // Both outcomes are the digest just taken, so no snapshot is made.
    work.s1.after = work.s1.before;
    return work;
  }
  SnapshotInto(db_dir, scratch);
  // Has to match the delta built above, change for change, or a correctly applied edit would fit
  // neither digest.
  Exec(scratch, "BEGIN; UPDATE S1 SET SOKR = 'm" + mark + "' WHERE P0 IN (" + Join(modified, ", ") +
                    "); DELETE FROM S1 WHERE P0 IN (" + Join(deleted, ", ") + "); INSERT INTO S1 (P0, NAIM, SOKR) VALUES " +
                    Join(inserted, ", ") + "; COMMIT");
  work.s1.after = TableDigest(scratch, "S1");
  return work;
}

void FillRasp2(const fs::path& dbu_dir, int rows) {
  // Row 15, for example, gets DISC 1 and OCENKA 5.
  Exec(dbu_dir, "BEGIN; DELETE FROM RASP2; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(rows) +
                    ") INSERT INTO RASP2 (STUD, DISC, OCENKA, PRIM) SELECT i, i % 15 + 1, i % 4 + 2, 'fill' FROM n; "
                    "COMMIT");
}

RebuildWorkload MakeRebuildWorkload(const fs::path& dbu_dir, int round, std::size_t tail_length,
                                    const fs::path& scratch) {
  RebuildWorkload work;
  work.request_text = "_99";
  std::vector<std::string> values;
  for (int b = 1; b <= 99; ++b) {
    // Round 7 with b = 3 gives 7004. The remainder keeps the largest value at 899100, within six
    // places; rounds 900 apart give the same pairs.
    const int first = (round % 900) * 1000 + b + 1;
    work.request_text += Field6(first) + Field6(b);
    values.push_back("(" + std::to_string(first) + ", " + std::to_string(b) + ")");
  }
  // The tail adds nothing to `values`: the expected rows come from the pairs alone.
  work.request_text += std::string(tail_length, '9');
  work.rasp2.before = TableDigest(dbu_dir, "RASP2");
  SnapshotInto(dbu_dir, scratch);
  Exec(scratch, "BEGIN; DELETE FROM RASP2; INSERT INTO RASP2 (STUD, DISC) VALUES " + Join(values, ", ") + "; COMMIT");
  work.rasp2.after = TableDigest(scratch, "RASP2");
  return work;
}

std::vector<std::string> EightStates(const TablePlace& place) {
  std::vector<std::string> states;
  for (const ArchivedTable& table : kArchivedTables) states.push_back(TableDigest(place.DirOf(table), table.name));
  return states;
}

void ChangeEight(const TablePlace& place) {
  for (const ArchivedTable& table : kArchivedTables) {
    // DEFAULT VALUES names no columns, so one statement serves all these tables.
    Exec(place.DirOf(table), std::string("INSERT INTO \"") + table.name + "\" DEFAULT VALUES");
  }
}

void GrowB0(const fs::path& dir, int rows) {
  for (;;) {
    const int count = std::stoi(Rows(dir, "SELECT COUNT(*) FROM B0").at(0).at(0));
    // An empty table has nothing to copy and would loop forever, so it is left empty.
    if (count >= rows || count == 0) return;
    // A pass at most doubles the table: from 300 rows to 1000 it goes 300, 600, 1000.
    Exec(dir, "INSERT INTO B0 SELECT * FROM B0 LIMIT " + std::to_string(rows - count));
  }
}

}  // namespace dravel::test_support
