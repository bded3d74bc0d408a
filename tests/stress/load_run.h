// The load run: a fresh demo working directory prepared for the load, the
// server started in it, one worker process per client for the given time,
// then the checks of what they did:
//   - no call failed (edit conflicts on the shared rows are expected and only counted);
//   - every edit the server took is in its table (edit_chains.h);
//   - every workstation check left its one line in List.txt (connection_log.h);
//   - ClientCount was the number of clients while they ran and is 0 after;
//   - the server ends with exit code 0;
//   - PRAGMA integrity_check is "ok" on every database file, archive folders included.
#pragma once

#include <filesystem>
#include <ostream>

#include "stress_options.h"

namespace dravel::stress {

// Writes its figures and faults to `out`; whether every check passed.
// `self` is this program, which the workers run as "self worker ...".
bool RunLoadCheck(const StressOptions& options, const std::filesystem::path& self, std::ostream& out);

}  // namespace dravel::stress
