// Where the tables of an alias live: a directory holds one SQLite database
// file; a PostgreSQL connection string or URI names a database on a server.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravel {

// The database file of a directory of tables.
inline constexpr const char* kDatabaseFileName = "dravel.sqlite";

// The database file of `directory` (a path text of the system, "\" allowed).
std::filesystem::path DatabaseFileOf(std::string_view directory);

// True for a location that names a PostgreSQL database: a URI
// ("postgresql://dravel@dbhost/records", "postgres://...") or a libpq
// connection string of keyword=value pairs ("host=dbhost dbname=records",
// keywords of libpq's only). Anything else is a directory.
bool IsPostgresLocation(std::string_view location);

// The PostgreSQL location `location` with `settings` (libpq keyword, value)
// put in place of its own: "host=h dbname=postgres" with {"dbname", "x"}
// gives "host='h' dbname='x'". The result is a keyword=value connection
// string. Throws DatabaseError with libpq's text for a location libpq
// cannot read.
std::string PostgresLocationWith(std::string_view location,
                                 const std::vector<std::pair<std::string, std::string>>& settings);

// The table a table file name stands for: the name without its extension
// ("B0.db" -> "B0", "RASP2" -> "RASP2").
std::string TableNameOfFile(std::string_view file_name);

}  // namespace dravel
