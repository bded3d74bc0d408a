/*
 * Copies an archive folder in both databases of a test's working directory, as files or, on
 * PostgreSQL, as schemas.
 */
#include "archive_folders.h"

#include <filesystem>

#include "server_harness.h"

namespace dravel::test_support {

std::string ArchiveSchema(const std::string& folder) { return "archive_" + folder; }

void CopyArchiveFolder(const WorkDir& dir, const std::string& from, const std::string& to) {
  if (!dir.postgres()) {
    namespace fs = std::filesystem;
    for (const fs::path& database : {dir.DbDir(), dir.DbuDir()}) {
      fs::create_directories(database / to);
      // Files of the same name are replaced, and others already in the target stay.
      fs::copy(database / from, database / to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    return;
  }
  const std::string source = ArchiveSchema(from), target = ArchiveSchema(to);
  for (const char* alias : {"DB", "DBU"}) {
    std::string sql = "CREATE SCHEMA " + target + "; GRANT USAGE ON SCHEMA " + target + " TO dravel;";
    for (const SqlRow& table : dir.Sql(alias, "SELECT tablename FROM pg_tables WHERE schemaname = '" + source + "'")) {
      // CREATE TABLE AS copies columns and rows, but no keys, indexes or defaults.
      sql += " CREATE TABLE " + target + "." + *table[0] + " AS TABLE " + source + "." + *table[0] + ";";
    }
    // This grant must come last: it covers only tables that exist when it runs.
    sql += " GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + target + " TO dravel";
    dir.Sql(alias, sql);
  }
}

}  // namespace dravel::test_support
