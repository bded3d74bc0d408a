#include "engine/storage.h"

#include <libpq-fe.h>

#include "platform/fs_path.h"

namespace dravel {

std::filesystem::path DatabaseFileOf(std::string_view directory) {
  return ToFsPath(directory) / kDatabaseFileName;
}

bool IsPostgresLocation(std::string_view location) {
  if (location.starts_with("postgresql://") || location.starts_with("postgres://")) return true;
  if (location.find('=') == std::string_view::npos) return false;
  // keyword=value pairs that libpq reads as a connection string; a directory
  // whose name holds a "=" is none ("old=new" names no keyword of libpq's).
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(std::string(location).c_str(), &error);
  PQfreemem(error);
  if (options == nullptr) return false;
  PQconninfoFree(options);
  return true;
}

std::string TableNameOfFile(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot));
}

}  // namespace dravel
