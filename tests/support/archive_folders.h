// Archive folders of a working directory on either store: on SQLite the
// numbered subfolders of DB/ and DBU/, on PostgreSQL the schemas archive_K of
// the two databases (docs/ENGINE.md).
#pragma once

#include <string>

namespace dravel::test_support {

class WorkDir;

// The name of archive folder `folder` on PostgreSQL: "archive_<folder>".
std::string ArchiveSchema(const std::string& folder);

// Makes archive folder `to` a copy of folder `from` with every table in it
// (PostgreSQL: the schema, its tables and the grants of docs/OPERATIONS.md to
// the server's role). Throws std::runtime_error.
void CopyArchiveFolder(const WorkDir& dir, const std::string& from, const std::string& to);

}  // namespace dravel::test_support
