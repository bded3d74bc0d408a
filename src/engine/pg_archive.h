// The archive's tables in one PostgreSQL database (table_archive.h):
// a connection held for a whole archive or restore request, with the
// archive lock on it. Engine-internal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pg_connection.h"

namespace dravel {

class PgArchiveDatabase {
 public:
  // Connects to `location` and takes the archive lock of its working schema,
  // waiting for it, unless one of `holders` (the backend process ids of the
  // request's earlier connections) holds it already in this database: two
  // aliases on one database and schema lock once.
  PgArchiveDatabase(const std::string& location, const std::vector<int>& holders);

  int backend_pid() const { return backend_pid_; }

  // Checks that the table of `file_name` in folder `folder` (none: the
  // working schema) exists and can be read; throws DatabaseError with
  // PostgreSQL's text and the context line naming `directory`\`file_name`.
  void Open(std::optional<int> folder, std::string_view directory, std::string_view file_name);
  // Empties the destination table and fills it from the source's columns of
  // the same names, in one transaction. Refusals as TableArchive::ReplaceTable.
  void Replace(std::optional<int> source_folder, std::optional<int> dest_folder, std::string_view file_name);

 private:
  PgConnection connection_;
  std::string working_schema_;
  int backend_pid_ = 0;

  std::string Schema(std::optional<int> folder) const;
  // "schema"."table" of the table that `file_name` names in `schema`
  // (letter case ignored); empty when there is none.
  std::string QualifiedTable(const std::string& schema, std::string_view file_name);
  // The destination's columns that take values, quoted and joined with ", ".
  std::string Columns(const std::string& table);
};

}  // namespace dravel
