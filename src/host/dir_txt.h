// dir.txt, the server's configuration file in WorkDir: line 1 is the
// directory of the table files of DB, line 2 that of DBU.
#pragma once

#include <string>
#include <string_view>

namespace dravel {

struct DatabaseDirs {
  std::string db_dir;   // line 1
  std::string dbu_dir;  // line 2
};

// Lines end at CR LF, lone CR or lone LF. Each line is taken whole, blanks
// and a trailing "\" included; lines after the second are ignored; a missing
// line gives an empty text.
DatabaseDirs ParseDirTxt(std::string_view text);

// The path text of dir.txt: `work_dir` followed by "\dir.txt", joined as the
// texts stand (a work_dir ending in "\" gives two in a row).
std::string DirTxtPath(const std::string& work_dir);

// Reads DirTxtPath(work_dir). Throws FileError "Cannot open file %s" with that
// path text when the file is missing or cannot be read.
DatabaseDirs ReadDirTxt(const std::string& work_dir);

}  // namespace dravel
