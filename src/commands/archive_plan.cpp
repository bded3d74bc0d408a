/*
 * Turns a signed archive number into a list of steps, one per archived table: 1 and up puts the
 * working place first and the archive folder second, other numbers the reverse.
 */
#include "commands/archive_plan.h"

#include "platform/str_to_int.h"

namespace dravel {
namespace {

struct ArchivedTable {
  const char* file_name;  // passed exactly as written, letter case included
  bool in_db;             // database DB, else DBU
};

constexpr ArchivedTable kArchivedTables[] = {
    {"B0.db", true},     {"RASP1.db", false}, {"RASP2.db", false}, {"RASP3.db", false},
    {"U90.db", false},   {"U91.db", false},   {"DSNGR.db", false}, {"aud.db", false},
};

}  // namespace

// At most two characters count, a minus sign included: "12" gives 12, "-3" gives -3, and "123" is
// read as 12.
std::int32_t ArchiveNumber(std::string_view request_text) { return StrToInt(request_text.substr(0, 2)); }

std::vector<TableStep> ArchivePlan(std::int32_t number, const DirectorySettings& settings) {
  // Numbers 5 and -5 both name folder 5 under the database's directory; the sign decides the order
  // alone.
  const std::int32_t folder = number >= 1 ? number : -number;
  std::vector<TableStep> steps;
  for (const auto& table : kArchivedTables) {
    const std::string& d = table.in_db ? settings.db_dir : settings.dbu_dir;
    const std::string alias = table.in_db ? "DB" : "DBU";
    TablePlace working{alias, d + "\\", std::nullopt};
    TablePlace archive{alias, d + std::to_string(folder) + "\\", folder};
    if (number >= 1) {
      steps.push_back({std::move(working), std::move(archive), table.file_name});
    } else {
      steps.push_back({std::move(archive), std::move(working), table.file_name});
    }
  }
  return steps;
}

}  // namespace dravel
