// The numbered archive and restore of eight working tables: "+" or "-" and
// one digit. Archive folder K of a database directory D is the text D + K + "\";
// its working directory argument is D + "\". Each place also names its alias
// and folder number, which a PostgreSQL alias goes by (engine/table_archive.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/directory_settings.h"
#include "engine/table_archive.h"

namespace dravel {

// One replacement of the plan: the table `name` of `dest` deleted and
// copied anew from `source`, as one unit (ReplaceTableFiles).
struct TableStep {
  TablePlace source;
  TablePlace dest;
  std::string name;
};

// The archive number: the first two characters converted as a whole (so "+12"
// is 1 and "-35" is -3). Throws ConvertError "'%s' is not a valid integer value".
std::int32_t ArchiveNumber(std::string_view request_text);

// The eight replacements, in the order of the tables: each stands for the
// delete of the destination and the copy into it. N >= 1 archives into
// folder N; N <= 0 restores from folder -N.
std::vector<TableStep> ArchivePlan(std::int32_t number, const DirectorySettings& settings);

}  // namespace dravel
