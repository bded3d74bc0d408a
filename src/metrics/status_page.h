// The status page (/status) as JSON: the server's version, its start time and
// one entry per live server object. The keys are listed in docs/OPERATIONS.md.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/live_object_status.h"

namespace dravel::metrics {

struct ServerStatus {
  std::string version;
  std::chrono::system_clock::time_point started_at;
  std::vector<LiveObjectStatus> objects;
};

// UTC times as "2026-12-16T13:05:00.123Z"; texts converted from
// Windows-1251 to UTF-8; a missing value (no call yet) is null.
std::string StatusJson(const ServerStatus& status);

}  // namespace dravel::metrics
