// Fuzz target of dir.txt, the file that says where the table files lie.
//
// Input: the file's bytes.
//
// Checks, for every input:
// - ParseDirTxt gives lines 1 and 2 of a reading that turns CR LF and lone
//   CR into LF and splits there (a missing line: the empty text), each taken
//   whole, blanks, backslashes and NULs included;
// - ReadDirTxt of a working directory holding those bytes as dir.txt gives
//   the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_temp_dir.h"
#include "host/dir_txt.h"
#include "platform/fs_path.h"

namespace dravel {
namespace {

[[noreturn]] void Fail(const char* what) { fuzz::Fail("dir.txt", what); }

// Line `n` (from 0) of the text, "" when it has fewer.
std::string ReferenceLine(std::string_view text, std::size_t n) {
  std::size_t start = 0;
  for (std::size_t line = 0; start < text.size(); ++line) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (line == n) return std::string(text.substr(start, end - start));
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return {};
}

const std::string& WorkDirText() {
  static const std::string text = FromFsPath(fuzz::TempDir());
  return text;
}

}  // namespace
}  // namespace dravel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace dravel;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DatabaseDirs parsed = ParseDirTxt(text);
  if (parsed.db_dir != ReferenceLine(text, 0)) Fail("line 1 is not DBDir");
  if (parsed.dbu_dir != ReferenceLine(text, 1)) Fail("line 2 is not DBUDir");

  fuzz::WriteFile(fuzz::TempDir() / "dir.txt", text);
  const DatabaseDirs read = ReadDirTxt(WorkDirText());
  if (read.db_dir != parsed.db_dir || read.dbu_dir != parsed.dbu_dir) Fail("the file reads otherwise than its text");
  return 0;
}
