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
// On PostgreSQL a place is a schema of each of the two databases ("public",
// "archive_1", docs/ENGINE.md); the folders then only name it.
struct TablePlace {
  std::filesystem::path db, dbu;
  std::string schema = {};        // PostgreSQL only
  std::string db_name = {}, dbu_name = {};  // PostgreSQL only: the databases in the test cluster
  const std::filesystem::path& DirOf(const ArchivedTable& t) const { return t.in_db ? db : dbu; }
  bool postgres() const { return !schema.empty(); }
};

// "missing" when the directory has no database or the database no such
// table, else "<rows> rows #<hash of every value in row order>". Creates
// nothing.
std::string TableState(const std::filesystem::path& dir, const std::string& table);
// The states of the eight tables of `place`, in order. On PostgreSQL:
// "missing", or "<rows> rows #<md5 of the rows in the order of their text>".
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
