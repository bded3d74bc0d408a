/*
 * Converts path texts to file system paths and back, and finds by a round trip whether a path
 * survives.
 */
#include "platform/fs_path.h"

#include "platform/cp1251.h"

namespace dravel {

std::filesystem::path ToFsPath(std::string_view path_text) {
  std::string utf8 = Cp1251ToUtf8(path_text);
  for (char& c : utf8) {
    // No multi-byte UTF-8 character contains this byte, so letters stay whole.
    if (c == '\\') c = '/';
  }
  return std::filesystem::path(utf8);
}

std::string FromFsPath(const std::filesystem::path& path) { return Utf8ToCp1251(path.string()); }

bool FitsCp1251(const std::filesystem::path& path) { return Cp1251ToUtf8(FromFsPath(path)) == path.string(); }

}  // namespace dravel
