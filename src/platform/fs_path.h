// The system's path texts are Windows-1251 with "\" between names. They stay
// so in settings and messages; only where the file system is touched is "\"
// mapped to "/" and the text converted to the file system's UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dravel {

std::filesystem::path ToFsPath(std::string_view path_text);
// The reverse, for texts taken from the file system (the working directory).
std::string FromFsPath(const std::filesystem::path& path);
// True when FromFsPath loses nothing of `path`: every character of it has a
// place in Windows-1251.
bool FitsCp1251(const std::filesystem::path& path);

}  // namespace dravel
