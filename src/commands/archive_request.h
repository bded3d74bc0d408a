// The numbered archive and restore command of ProviderS0.
#pragma once

#include <string_view>

#include "commands/table_maintenance.h"

namespace dravel {

// Converts the archive number, then runs the sixteen delete and copy calls
// one after the other; the first failure ends the request. Archive and restore
// requests run one at a time in the whole process.
void RunArchiveRequest(std::string_view request_text, TableMaintenance& tables);

}  // namespace dravel
