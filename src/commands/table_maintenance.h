// Copying and deleting whole tables addressed by a directory text and a table
// file name (CopyTable, DeleteTable). The server object offers them; the
// archive command is their one user.
#pragma once

#include <string>

namespace dravel {

class TableMaintenance {
 public:
  virtual ~TableMaintenance() = default;
  virtual void CopyTable(const std::string& source_dir, const std::string& source_name, const std::string& dest_dir,
                         const std::string& dest_name) = 0;
  virtual void DeleteTable(const std::string& dir, const std::string& name) = 0;

  // DeleteTable(dest_dir, name) followed by CopyTable(source_dir, name,
  // dest_dir, name), with the same errors in the same order, made one unit:
  // the destination is replaced whole or keeps its former table. The plain
  // form below is not a unit; the server object's is.
  virtual void ReplaceTable(const std::string& source_dir, const std::string& dest_dir, const std::string& name) {
    DeleteTable(dest_dir, name);
    CopyTable(source_dir, name, dest_dir, name);
  }
};

}  // namespace dravel
