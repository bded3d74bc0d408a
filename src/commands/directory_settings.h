// WorkDir, DBDir and DBUDir: set once by the console's creation handler from
// the current directory and dir.txt, then only read, from any thread. A reader
// sees either the empty texts or the complete ones, never a part.
#pragma once

#include <string>

namespace dravel {

struct DirectorySettings {
  std::string work_dir;  // the folder of dir.txt, Registr.txt and List.txt
  std::string db_dir;    // line 1 of dir.txt: the table files of DB
  std::string dbu_dir;   // line 2 of dir.txt: the table files of DBU
};

void SetDirectorySettings(DirectorySettings settings);
DirectorySettings GetDirectorySettings();

}  // namespace dravel
