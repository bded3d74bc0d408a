#include "engine/storage.h"

#include "platform/fs_path.h"

namespace dravel {

std::filesystem::path DatabaseFileOf(std::string_view directory) {
  return ToFsPath(directory) / kDatabaseFileName;
}

std::string TableNameOfFile(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot));
}

}  // namespace dravel
