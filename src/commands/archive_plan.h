// The numbered archive and restore of eight working tables: "+" or "-" and
// one digit. Archive folder K of a database directory D is the text D + K + "\";
// its working directory argument is D + "\".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/directory_settings.h"

namespace dravel {

struct TableStep {
  enum class Op { kDelete, kCopy } op;
  // kDelete: dir + name. kCopy: source dir + name into dest dir + name.
  std::string source_dir;
  std::string dest_dir;
  std::string name;
};

// The archive number: the first two characters converted as a whole (so "+12"
// is 1 and "-35" is -3). Throws ConvertError "'%s' is not a valid integer value".
std::int32_t ArchiveNumber(std::string_view request_text);

// The sixteen calls, in order: for each of the eight tables a delete of the
// destination and a copy into it. N >= 1 archives into folder N; N <= 0
// restores from folder -N.
std::vector<TableStep> ArchivePlan(std::int32_t number, const DirectorySettings& settings);

}  // namespace dravel
