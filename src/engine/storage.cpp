/*
 * Works out what an alias's location means: a directory holding a SQLite file or a PostgreSQL
 * connection string. libpq's own parser decides the doubtful cases and splits a connection string,
 * so that settings can be replaced and the whole written out again; parsing alone opens no
 * connection.
 */
#include "engine/storage.h"

#include <libpq-fe.h>

#include "platform/errors.h"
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
  // Freed before the test, as the message is not used.
  PQfreemem(error);
  if (options == nullptr) return false;
  PQconninfoFree(options);
  return true;
}

namespace {

std::string ConninfoValue(std::string_view value) {
  std::string quoted = "'";
  for (char c : value) {
    // A backslash goes before each quote or backslash: it's becomes 'it\'s'.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::string PostgresLocationWith(std::string_view location,
                                 const std::vector<std::pair<std::string, std::string>>& settings) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(std::string(location).c_str(), &error);
  if (options == nullptr) {
    // Copied before PQfreemem releases the original.
    std::string text = error != nullptr ? error : "invalid connection string";
    PQfreemem(error);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    throw DatabaseError(text);
  }
  std::string out;
  auto add = [&out](std::string_view keyword, std::string_view value) {
    if (!out.empty()) out += ' ';
    out.append(keyword);
    out += '=';
    out += ConninfoValue(value);
  };
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    // Options the string did not set have no value.
    if (o->val == nullptr) continue;
    bool replaced = false;
    for (const auto& setting : settings) replaced = replaced || setting.first == o->keyword;
    if (!replaced) add(o->keyword, o->val);
  }
  PQconninfoFree(options);
  // With port=2 in settings, "host=a port=1" becomes "host='a' port='2'".
  for (const auto& [keyword, value] : settings) add(keyword, value);
  return out;
}

std::string TableNameOfFile(std::string_view file_name) {
  // "a.b.db" gives "a.b"; a leading dot is kept as part of the name, so ".db" stays ".db".
  size_t dot = file_name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot));
}

}  // namespace dravel
