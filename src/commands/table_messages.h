// Table copy and delete (CopyTable, DeleteTable) and the replacement that the
// archive command runs: the engine's table storage with the server's own
// messages for a refusal, built from the step the engine refused.
#pragma once

#include <string>

#include "engine/table_archive.h"

namespace dravel {

// A full path is the directory, "\" and the file name joined as they stand,
// at most 255 characters; a longer one fails before anything is touched.
inline constexpr size_t kMaxTablePath = 255;

// Open the source (the engine's error when it is missing), then copy; a
// refusal raises "При копировании <src> в <dst> ,BDE сгенерировал ошибку '<text>'".
void CopyTableFiles(const std::string& source_dir, const std::string& source_name, const std::string& dest_dir,
                    const std::string& dest_name);
// Open the table (the engine's error when it is missing), then delete it; a
// refusal raises "Удаляя <path>, BDE сгенерировал ошибку '<text>'".
void DeleteTableFiles(const std::string& dir, const std::string& name);
// The delete of the destination and the copy into it as one unit, with the
// errors of the two calls in their order: the destination must exist, then the
// source. A destination that the engine refuses to remove raises the delete's
// message, a refused copy the copy's; either way the destination keeps its
// former table. The messages name the places' directories; `archive` finds
// the tables (a directory's on SQLite, a schema's on PostgreSQL).
void ReplaceTableFiles(TableArchive& archive, const TablePlace& source, const TablePlace& dest,
                       const std::string& name);

}  // namespace dravel
