// The cycle run: many server objects made and destroyed one after another
// (giop_cycle.h), each opening its database connections and leaving a query
// open when it goes. After a warm-up and at the end, once ClientCount is back
// at 0, it reads the server's descriptors and resident memory: descriptors
// must be back where they were, memory within the limit.
#pragma once

#include <ostream>

#include "stress_options.h"

namespace dravel::stress {

// Writes its figures and faults to `out`; whether every check passed.
bool RunCycleCheck(const StressOptions& options, std::ostream& out);

}  // namespace dravel::stress
