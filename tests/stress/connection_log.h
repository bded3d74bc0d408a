// What the workstation checks of a run must have left in List.txt.
//
// Each check appends one line: the date, two spaces, "====" for code
// "161226", then the last registry line that begins with the address, or the
// address followed by the not-registered text. A check that finds 100 lines
// or more empties the log first, so the log starts over rather than rolling.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_lines.h"
#include "worker_report.h"

namespace dravel::stress {

// Lines the log holds after `checks` checks, starting from `start_lines`.
long ExpectedLogLines(long start_lines, long checks);

// The part of the line a check writes after the date and the two spaces
// (Windows-1251).
std::string ExpectedLogTail(const TextLines& registry, std::string_view code, std::string_view address);

// Compares the log after the run with the checks made on it: its number of
// lines, and that every line a check of the run wrote is the line of one
// check, none twice. Lines older than the run (while the log has not started
// over) are not read. One description per fault; empty when none.
std::vector<std::string> CheckConnectionLog(const TextLines& log, long start_lines, const TextLines& registry,
                                            const std::vector<Check>& checks);

}  // namespace dravel::stress
