#include "commands/archive_request.h"

#include <mutex>

#include "commands/archive_plan.h"
#include "commands/directory_settings.h"
#include "commands/table_messages.h"
#include "engine/table_archive.h"
#include "platform/server_counters.h"

namespace dravel {
namespace {
std::mutex archive_lock;  // one archive or restore request at a time
}  // namespace

void RunArchiveRequest(std::string_view request_text) {
  const std::int32_t number = ArchiveNumber(request_text);
  const auto steps = ArchivePlan(number, GetDirectorySettings());
  std::lock_guard guard(archive_lock);
  // Across servers: the archive lock of each PostgreSQL database, held to the
  // end of the request, so that requests on one database run one after the
  // other and every folder holds one request's tables.
  TableArchive archive({"DB", "DBU"});
  // Each delete of a destination runs with the copy into it as one
  // replacement, so a failed copy never leaves a table deleted.
  for (const TableStep& step : steps) ReplaceTableFiles(archive, step.source, step.dest, step.name);
  // Counted once done: a request that failed halfway is not an archive.
  (number >= 1 ? ServerCounters().archives : ServerCounters().restores).fetch_add(1);
}

}  // namespace dravel
