// The eight archived tables as files on disk, read straight through SQLite
// beside the server: what a test compares before and after an archive or a
// restore.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dravel::test_support {

// The tables in the order the command handles them; B0 in DB, the rest in DBU.
struct ArchivedTable {
  const char* name;
  bool in_db;
};
inline constexpr ArchivedTable kArchivedTables[] = {
    {"B0", true},   {"RASP1", false}, {"RASP2", false}, {"RASP3", false},
    {"U90", false}, {"U91", false},   {"DSNGR", false}, {"aud", false},
};
inline constexpr int kArchivedCount = 8;

// A DB folder and a DBU folder: the working databases or an archive folder.
struct TablePlace {
  std::filesystem::path db, dbu;
  const std::filesystem::path& DirOf(const ArchivedTable& t) const { return t.in_db ? db : dbu; }
};

// "missing" when the directory has no database or the database no such
// table, else "<rows> rows #<hash of every value in row order>". Creates
// nothing.
std::string TableState(const std::filesystem::path& dir, const std::string& table);
// The states of the eight tables of `place`, in order.
std::vector<std::string> TableStates(const TablePlace& place);

// Runs one statement on the database of `dir` (which must exist). Throws
// std::runtime_error with SQLite's text.
void ExecOn(const std::filesystem::path& dir, const std::string& sql);
// PRAGMA integrity_check of the database of `dir`: "ok" when whole.
std::string IntegrityOf(const std::filesystem::path& dir);

// Gives each of the eight tables of `place` a new state: one more row of
// defaults (the demo's tables have no constraints).
void ChangeTables(const TablePlace& place);

}  // namespace dravel::test_support
