// Where the tables of a directory live: one SQLite database file in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dravel {

// The database file of a directory of tables.
inline constexpr const char* kDatabaseFileName = "dravel.sqlite";

// The database file of `directory` (a path text of the system, "\" allowed).
std::filesystem::path DatabaseFileOf(std::string_view directory);

// The table a table file name stands for: the name without its extension
// ("B0.db" -> "B0", "RASP2" -> "RASP2").
std::string TableNameOfFile(std::string_view file_name);

}  // namespace dravel
