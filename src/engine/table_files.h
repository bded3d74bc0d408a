// Whole tables addressed by directory and table file name, below the level of
// queries: the engine's table copy and table delete.
//
// A directory is a path text of the system ("\" allowed, mapped to "/"); its
// tables live in its database file (storage.h). A table file name such as
// "B0.db" names the table "B0"; letter case is ignored. The operations open
// connections of their own (no session's) and run one at a time in the
// process: a call waits while another is running. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors.h"

namespace dravel {

// The part of a call that the engine refused: removing a table (DeleteTable,
// or the destination of ReplaceTable) or making the copy.
enum class RefusedStep { kDelete, kCopy };

// The engine refused a copy or a delete of a table it could open: the
// destination exists, the file is locked past the busy timeout, no room, no
// access. what() is the engine's own text; step() says which part refused.
class TableRefusedError : public DatabaseError {
 public:
  TableRefusedError(RefusedStep step, const std::string& engine_text) : DatabaseError(engine_text), step_(step) {}
  RefusedStep step() const { return step_; }

 private:
  RefusedStep step_;
};

class TableFiles {
 public:
  // Opens the table and lets it go again: succeeds only when the directory,
  // its database and the table exist. Creates nothing. Throws DatabaseError
  // (never TableRefusedError) with the engine's text followed by a context
  // line naming the file ("Table does not exist.\r\nTable: <dir>\<file>").
  static void OpenTable(std::string_view directory, std::string_view file_name);

  // Copies the table's columns, declared types, constraints, indexes and rows
  // into the destination directory's database under the destination name, in
  // one transaction: the destination gets the whole table or nothing. Never
  // replaces an existing table. The source is opened first (OpenTable's
  // errors); then TableRefusedError (kCopy) for a refusal.
  static void CopyTable(std::string_view source_dir, std::string_view source_file, std::string_view dest_dir,
                        std::string_view dest_file);

  // Opens the table (OpenTable's errors), then removes it with its indexes;
  // TableRefusedError (kDelete) for a refusal.
  static void DeleteTable(std::string_view directory, std::string_view file_name);

  // DeleteTable of the destination and CopyTable into it, as one unit: when
  // the copy fails the destination keeps its former table. The source is
  // opened first (OpenTable's errors); a missing destination is no error.
  // A refusal throws TableRefusedError: kDelete when the destination could
  // not be removed (its write lock not had within the busy timeout, the drop
  // refused), kCopy when the copy could not be made.
  static void ReplaceTable(std::string_view source_dir, std::string_view source_file, std::string_view dest_dir,
                           std::string_view dest_file);
};

}  // namespace dravel
