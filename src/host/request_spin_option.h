// "--request-spin MICROSECONDS" (or "--request-spin=MICROSECONDS"): how long
// a connection's thread polls for the client's next request after a reply
// before it sleeps (corba/request_spin.h; docs/OPERATIONS.md). 0 turns it
// off. The last value given counts.
#pragma once

#include <string>
#include <vector>

#include "corba/request_spin.h"

namespace dravel {

// The wait the command line `args` (argv[0] first) gives on a machine of
// `cores` cores; the machine's default (DefaultRequestSpin) without the
// option. Throws Error for a missing or malformed value.
corba::RequestSpin RequestSpinOption(const std::vector<std::string>& args, unsigned cores);

// The cores this process may run on (its affinity: what taskset, a cgroup's
// cpuset or systemd's CPUAffinity leave it), at least 1.
unsigned UsableCores();

}  // namespace dravel
