// The workstation check: a client announces its workstation address; the
// server looks it up in Registr.txt and appends one line to List.txt.
#pragma once

#include <string>
#include <string_view>

namespace dravel {

// The log line's part after the date and the two spaces, for a registry line
// found (or not) for `address`; kept apart so that it can be tested alone.
std::string LogLineTail(std::string_view kind, std::string_view address, const std::string& registry_line);

// Runs the whole check for a request text whose first six characters are
// "702467" or "161226": the address is characters 7 to 20. Holds
// RegistryLogLock while it reads and writes the files; raises OnLogChanged
// with the new log before writing it. Throws FileError when a file cannot be
// opened or written; nothing is logged then. The line carries `date`.
void RunWorkstationCheck(std::string_view request_text, const std::string& date);
// The same with today's date (TodayShortDate) taken once, before the files are read.
void RunWorkstationCheck(std::string_view request_text);

}  // namespace dravel
