/*
 * Writes at most one log line for a served call, with the level checked before anything is
 * formatted.
 */
#include "corba/call_log.h"

#include <cstdio>

#include "platform/cp1251.h"
#include "platform/log_line.h"

namespace dravel::corba {

namespace {

// Keeps three decimals, so 1,234,567 ns becomes 1.235.
std::string Milliseconds(std::chrono::steady_clock::duration duration) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double, std::milli>(duration).count());
  return text;
}

}  // namespace

bool LogsCall(LogLevel level, bool failed) {
  return level == LogLevel::kCalls || (level == LogLevel::kFailures && failed);
}

void LogCall(LogLevel level, const CallLogEntry& entry) {
  if (!LogsCall(level, entry.failure.has_value())) return;
  // Stamped when the line is built, after the duration has been measured.
  LogLine line(std::chrono::system_clock::now());
  line.Add("event", "call").Add("outcome", entry.failure ? "failed" : "ok");
  // The dash keeps the key present with a value.
  line.Add("client", entry.client.empty() ? "-" : entry.client);
  line.Add("object", std::to_string(entry.object)).Add("operation", entry.operation);
  // Left out altogether, not written empty, when the operation names no provider.
  if (entry.provider) line.Add("provider", Cp1251ToUtf8(*entry.provider));
  line.Add("duration_ms", Milliseconds(entry.duration));
  if (entry.failure) line.Add("error", Cp1251ToUtf8(*entry.failure));
  WriteLogLine(line);
}

}  // namespace dravel::corba
