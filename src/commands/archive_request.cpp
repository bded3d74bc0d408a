#include "commands/archive_request.h"

#include <mutex>

#include "commands/archive_plan.h"
#include "commands/directory_settings.h"

namespace dravel {
namespace {
std::mutex archive_lock;  // one archive or restore request at a time
}  // namespace

void RunArchiveRequest(std::string_view request_text, TableMaintenance& tables) {
  const std::int32_t number = ArchiveNumber(request_text);
  const auto steps = ArchivePlan(number, GetDirectorySettings());
  std::lock_guard guard(archive_lock);
  // The plan pairs each delete of a destination with the copy into it; each
  // pair runs as one replacement, so a failed copy never leaves a table deleted.
  for (size_t i = 0; i + 1 < steps.size(); i += 2) {
    const TableStep& copy = steps[i + 1];
    tables.ReplaceTable(copy.source_dir, copy.dest_dir, copy.name);
  }
}

}  // namespace dravel
