/*
 * Routes each table operation by the alias of its place: an alias with an entry in databases_ goes
 * to its PgArchiveDatabase, any other to TableFiles by directory. The constructor fills that map
 * once; later calls only look it up.
 */
#include "engine/table_archive.h"

#include "engine/engine_config.h"
#include "engine/names.h"
#include "engine/pg_archive.h"
#include "engine/storage.h"
#include "engine/table_files.h"
#include "platform/errors.h"

namespace dravel {

std::string ArchiveSchemaName(std::string_view working, int folder) {
  const std::string suffix = "archive_" + std::to_string(folder);
  return working == "public" ? suffix : std::string(working) + "_" + suffix;
}

TableArchive::TableArchive(const std::vector<std::string>& aliases) {
  std::vector<int> holders;
  for (const std::string& alias : aliases) {
    std::string location;
    try {
      location = EngineConfig::Resolve(alias);
    } catch (const Error&) {
      continue;  // no alias of the engine: the dir.txt directories hold its tables
    }
    const std::string key = UpperName(alias);
    // The upper-cased key makes "db" and "DB" one entry, so a repeated alias opens no second
    // connection.
    if (!IsPostgresLocation(location) || databases_.count(key) != 0) continue;
    // Each new database is told the backend pids of the connections this object already holds.
    auto database = std::make_unique<PgArchiveDatabase>(location, holders);
    holders.push_back(database->backend_pid());
    databases_.emplace(key, std::move(database));
  }
}

TableArchive::~TableArchive() = default;

// Null for an alias the constructor was not given, too, so callers must list every PostgreSQL
// alias up front.
PgArchiveDatabase* TableArchive::Postgres(const TablePlace& place) {
  auto found = databases_.find(UpperName(place.alias));
  return found != databases_.end() ? found->second.get() : nullptr;
}

void TableArchive::OpenTable(const TablePlace& place, std::string_view file_name) {
  if (PgArchiveDatabase* database = Postgres(place)) {
    database->Open(place.folder, place.directory, file_name);
  } else {
    TableFiles::OpenTable(place.directory, file_name);
  }
}

void TableArchive::ReplaceTable(const TablePlace& source, const TablePlace& dest, std::string_view file_name) {
  if (PgArchiveDatabase* database = Postgres(dest)) {
    // Compares connections, not locations: two aliases of one database are still refused, as is a
    // source without an entry (null).
    if (Postgres(source) != database) throw DatabaseError("an archive copies within one database: " + source.alias);
    database->Open(source.folder, source.directory, file_name);
    database->Open(dest.folder, dest.directory, file_name);
    database->Replace(source.folder, dest.folder, file_name);
  } else {
    TableFiles::ReplaceTable(source.directory, file_name, dest.directory, file_name);
  }
}

}  // namespace dravel
