// The worker process of one load client: its own ORB and connection, so the
// server sees it come and go on its own.
//
// On standard output it writes "ready" once its server object exists, waits
// for a line "go" on standard input, runs for the given seconds, writes its
// report (worker_report.h), then lets go of its object and ends its ORB,
// which closes its connection.
#pragma once

#include "stress_options.h"

namespace dravel::stress {

// The process's exit code: 0 after a report (whatever it holds), 2 when the
// server object could not be made, 3 when "go" never came.
int RunWorker(const WorkerOptions& options);

}  // namespace dravel::stress
