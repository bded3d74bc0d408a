/*
 * Takes the first two lines by position; the size checks come before the indexing, so an empty or
 * one-line file leaves the remaining directories empty.
 */
#include "host/dir_txt.h"

#include "platform/text_lines.h"

namespace dravel {

DatabaseDirs ParseDirTxt(std::string_view text) {
  const TextLines lines = SplitLines(text);
  DatabaseDirs dirs;
  if (lines.size() > 0) dirs.db_dir = lines[0];
  if (lines.size() > 1) dirs.dbu_dir = lines[1];
  return dirs;
}

std::string DirTxtPath(const std::string& work_dir) { return work_dir + "\\dir.txt"; }

DatabaseDirs ReadDirTxt(const std::string& work_dir) { return ParseDirTxt(ReadTextFile(DirTxtPath(work_dir))); }

}  // namespace dravel
