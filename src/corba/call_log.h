// What a call of a server object leaves in the server's log: one line per
// failed call at LogLevel::kFailures, one per call at kCalls, none at kQuiet.
// The keys are listed in docs/OPERATIONS.md. Parameter values and row data
// are never written; the client is told nothing more than before.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/log_level.h"

namespace dravel::corba {

struct CallLogEntry {
  std::string client;                   // "host:port" of the connection; "" when not known
  std::uint64_t object = 0;             // the server object's number
  const char* operation = "";           // as the IDL spells it
  std::optional<std::string> provider;  // Windows-1251; none for AS_GetProviderNames
  std::chrono::steady_clock::duration duration{};
  std::optional<std::string> failure;   // the error's text, Windows-1251; none when the call succeeded
};

// Whether a call that failed (or not) gets a line at `level`.
bool LogsCall(LogLevel level, bool failed);

// Writes the entry's line when LogsCall says so.
void LogCall(LogLevel level, const CallLogEntry& entry);

}  // namespace dravel::corba
