// The long requests the fault tests interrupt, each with the states it may
// leave behind: its table as before the request, or as after it, the latter
// computed on a snapshot beside the server.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "provider/delta_packet.h"

namespace dravel::test_support {

namespace fs = std::filesystem;

// Digests of one table (TableDigest) before and after a request.
struct TableOutcomes {
  std::string before, after;
  bool Either(const std::string& state) const { return state == before || state == after; }
};

// --- One AS_ApplyUpdates of thousands of changes to S1 of DB --------------

// Adds `rows` rows to S1 (P0 from 1000 on, plain ASCII texts) so that the
// changes of an edit have rows to find.
void GrowS1(const fs::path& db_dir, int rows);

struct EditWorkload {
  DeltaPacket delta;
  TableOutcomes s1;
};

// A delta over S1 as it is now: modifies and deletes of its grown rows and
// inserts of new ones, marked with `round`. With `failing_last` a last change
// finds no row, so that under MaxErrors 0 the whole delta is undone and the
// after-state is the before-state. `scratch`: a directory of the test's own
// for the snapshot.
EditWorkload MakeEditWorkload(const fs::path& db_dir, int round, bool failing_last, const fs::path& scratch);

// --- The rebuild of RASP2 of DBU -------------------------------------------

// Replaces the rows of RASP2 by `rows` rows: much to delete for a rebuild.
void FillRasp2(const fs::path& dbu_dir, int rows);

struct RebuildWorkload {
  std::string request_text;  // "_", 99 pairs, then a long tail the server ignores
  TableOutcomes rasp2;
};

// 99 pairs marked with `round`, with a tail of `tail_length` characters.
RebuildWorkload MakeRebuildWorkload(const fs::path& dbu_dir, int round, std::size_t tail_length,
                                    const fs::path& scratch);

// --- The eight tables of the numbered archive --------------------------------

struct ArchivedTable {
  const char* name;
  bool in_db;  // B0 lies in DB, the others in DBU
};
inline constexpr std::array<ArchivedTable, 8> kArchivedTables = {{
    {"B0", true},
    {"RASP1", false},
    {"RASP2", false},
    {"RASP3", false},
    {"U90", false},
    {"U91", false},
    {"DSNGR", false},
    {"aud", false},
}};

// A DB directory and a DBU directory: the working ones or an archive folder.
struct TablePlace {
  fs::path db, dbu;
  const fs::path& DirOf(const ArchivedTable& table) const { return table.in_db ? db : dbu; }
};

// The digests of the eight tables of `place`, in the table's order.
std::vector<std::string> EightStates(const TablePlace& place);
// Gives each of the eight tables of `place` a new state: one more row.
void ChangeEight(const TablePlace& place);

// Copies rows of B0 in `dir` until it holds `rows` rows: a table whose fetch
// or copy lasts long enough to be met in the middle.
void GrowB0(const fs::path& dir, int rows);

}  // namespace dravel::test_support
