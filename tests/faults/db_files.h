// The database files of a working directory as the fault tests see them:
// straight through SQLite, beside (or after) the server. A directory here is
// a directory of tables: DB/, DBU/ or an archive folder such as DB/1/.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dravel::test_support {

namespace fs = std::filesystem;

// Table name -> its digest (TableDigest), for every table of a directory.
using Digests = std::map<std::string, std::string>;

// "<rows> rows #<hash>": the table's contents as a multiset of rows (every
// value with its storage class), whatever the order of the rows on disk, so
// that a state computed elsewhere compares equal. "missing" when there is no
// such table.
std::string TableDigest(const fs::path& dir, const std::string& table);
Digests AllDigests(const fs::path& dir);

// PRAGMA integrity_check: "ok" when whole; "no database" when there is none.
std::string Integrity(const fs::path& dir);

// Runs statements (UTF-8) on the database of `dir`, which must exist. Throws
// std::runtime_error with SQLite's text.
void Exec(const fs::path& dir, const std::string& sql);
// The rows of a query, each value as text ("" for NULL).
std::vector<std::vector<std::string>> Rows(const fs::path& dir, const std::string& sql);

// Whether some connection holds the database's write lock (a write
// transaction is under way): a BEGIN IMMEDIATE that does not wait is refused.
bool WriterActive(const fs::path& dir);

// A consistent copy of the database of `dir` in the directory `to` (made
// when missing), where a test computes the state a request should leave.
void SnapshotInto(const fs::path& dir, const fs::path& to);

}  // namespace dravel::test_support
