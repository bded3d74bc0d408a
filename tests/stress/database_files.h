// The database files of a working directory, read straight through SQLite:
// the databases of DB and DBU and of every archive folder beside them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dravel::stress {

// Every database file under `root`, in path order.
std::vector<std::filesystem::path> FindDatabaseFiles(const std::filesystem::path& root);

// PRAGMA integrity_check of one file: "ok", or what SQLite found (or why the
// file could not be read).
std::string IntegrityOf(const std::filesystem::path& file);

// SELECT COUNT(*) of a table in a database file. Throws std::runtime_error
// with SQLite's text.
long CountRows(const std::filesystem::path& file, const std::string& table);

}  // namespace dravel::stress
