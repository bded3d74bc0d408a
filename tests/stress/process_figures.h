// What can be seen of the running server from outside besides its client
// count (server_status.h): its resident memory, descriptors and threads (/proc).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace dravel::stress {

struct ProcessFigures {
  long rss_kb = 0;   // VmRSS
  std::map<std::string, long> rss_kb_by_mapping;  // [heap], [stack], [anon], or the mapped file
  long fds = 0;      // entries of /proc/PID/fd
  long threads = 0;  // Threads
};

// Throws std::runtime_error when the process is gone.
ProcessFigures ReadProcessFigures(pid_t pid);
std::string Describe(const ProcessFigures& figures);
// The mappings whose resident memory grew most from `before` to `after`
// ("[heap] +5.1 MB, [anon] +2.0 MB"), for telling where growth lies.
std::string DescribeGrowth(const ProcessFigures& before, const ProcessFigures& after);

}  // namespace dravel::stress
