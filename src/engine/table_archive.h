// The numbered archive's tables: where a table of an alias lies in a folder
// (or among the working tables), and the replacement of one such table by
// another under the archive lock.
//
// On SQLite a place is its directory (the dir.txt texts: working directory
// or archive folder), and the alias and folder number say nothing more. On
// PostgreSQL (an alias whose engine.conf location is a connection string) a
// place is a schema of the alias's database: the working tables are those of
// the connection's own schema (current_schema()), archive folder K is the
// schema ArchiveSchemaName(working, K) beside it. The directory text then
// only names the table in messages.
//
// Across servers: a TableArchive takes the archive lock in the database of
// each PostgreSQL alias it is given and keeps it until it goes, so that two
// servers on one database never archive or restore at the same time. The
// lock is PostgreSQL's session-level advisory lock (kArchiveLockClass,
// hashtext(working schema)) on a connection the TableArchive holds for its
// whole life; the server's end (a crash too) ends the connection and frees it.
// On SQLite the database files' own locks and the caller's one-at-a-time rule
// stand as they are.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravel {

// The first key of the archive lock ("DRAV"); the second is
// hashtext(<working schema>), so that the installations of several schemas of
// one database lock apart.
inline constexpr int kArchiveLockClass = 0x44524156;

// The schema of archive folder `folder` beside the working schema `working`:
// "archive_K" beside "public", "<working>_archive_K" beside any other.
std::string ArchiveSchemaName(std::string_view working, int folder);

struct TablePlace {
  std::string alias;          // the database the table belongs to ("DB", "DBU")
  std::string directory;      // the directory text: SQLite's place, and the messages' name
  std::optional<int> folder;  // the archive folder; none: the working tables
};

class PgArchiveDatabase;

// One archive or restore request: holds the archive lock of its PostgreSQL
// aliases while it lives. Used by one thread.
class TableArchive {
 public:
  // Resolves each alias (engine.conf); for a PostgreSQL one, connects and
  // waits for the archive lock of its database. An alias that engine.conf
  // does not name is taken as SQLite (its places are the directories).
  // Throws DatabaseError with PostgreSQL's text for a connection that fails.
  explicit TableArchive(const std::vector<std::string>& aliases);
  ~TableArchive();
  TableArchive(const TableArchive&) = delete;
  TableArchive& operator=(const TableArchive&) = delete;

  // As TableFiles::OpenTable: succeeds only when the place and the table
  // exist and can be read. Throws DatabaseError (never TableRefusedError):
  // the engine's text for a missing table ("Table does not exist." on
  // SQLite, PostgreSQL's "relation ... does not exist"), a line feed and
  // "Table: <directory>\<file>".
  void OpenTable(const TablePlace& place, std::string_view file_name);

  // As TableFiles::ReplaceTable: the table of `dest` replaced by that of
  // `source`, whole, in one transaction; readers see the former table or
  // the new one. The source and the destination must exist (OpenTable's
  // errors, the source's first). Then TableRefusedError: kDelete when the
  // destination could not be emptied (locked past the engine's busy timeout,
  // no right), kCopy when the copy failed; the destination keeps its rows.
  // On PostgreSQL the destination keeps its definition: the rows of its
  // columns are taken from the source's columns of the same names. Both
  // places must name the same alias.
  void ReplaceTable(const TablePlace& source, const TablePlace& dest, std::string_view file_name);

 private:
  // The PostgreSQL aliases' connections, by upper-case alias.
  std::map<std::string, std::unique_ptr<PgArchiveDatabase>> databases_;

  PgArchiveDatabase* Postgres(const TablePlace& place);
};

}  // namespace dravel
