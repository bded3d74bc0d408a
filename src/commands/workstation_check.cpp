#include "commands/workstation_check.h"

#include <mutex>

#include "commands/registry_log.h"
#include "commands/s0_request.h"
#include "platform/cp1251.h"
#include "platform/locale_text.h"
#include "platform/server_counters.h"
#include "platform/text_lines.h"

namespace dravel {
namespace {

constexpr size_t kMaxLogLines = 100;  // a log this long starts over

const std::string& NotRegisteredText() {
  static const std::string text = W1251("*******Не зарегистрирован!!!!!!!!");
  return text;
}

// The last registry line that begins with the address (a prefix test).
std::string FindRegistryLine(const TextLines& registry, std::string_view address) {
  std::string found;
  for (const auto& line : registry) {
    if (line.size() >= address.size() && std::string_view(line).substr(0, address.size()) == address) found = line;
  }
  return found;
}

}  // namespace

std::string LogLineTail(std::string_view kind, std::string_view address, const std::string& registry_line) {
  std::string tail = kind == kMarkedAnnounceCode ? "====" : "";
  if (registry_line.empty()) {
    // The address is logged as sent, except for its control characters other
    // than TAB: a line break would split the log's line and the others garble
    // it, so each becomes "?".
    for (char c : address) {
      unsigned char u = static_cast<unsigned char>(c);
      tail.push_back(u < 0x20 && c != '\t' ? '?' : c);
    }
    tail += NotRegisteredText();
  } else {
    tail += registry_line;
  }
  return tail;
}

void RunWorkstationCheck(std::string_view request_text) { RunWorkstationCheck(request_text, TodayShortDate()); }

void RunWorkstationCheck(std::string_view request_text, const std::string& date) {
  const std::string_view kind = request_text.substr(0, 6);
  // Characters 7 to 20: fourteen at most, so a dotted address of 15 loses its last.
  const std::string_view address = request_text.size() > 6 ? request_text.substr(6, 14) : std::string_view();
  const std::string registry_path = RegistryPath();
  const std::string log_path = LogPath();

  std::lock_guard guard(RegistryLogLock());
  const std::string registry_line = FindRegistryLine(ReadLinesFile(registry_path), address);
  TextLines log = ReadLinesFile(log_path);
  if (log.size() >= kMaxLogLines) log.clear();
  log.push_back(date + "  " + LogLineTail(kind, address, registry_line));
  const std::string log_text = JoinLinesCrLf(log);
  RaiseLogChanged(log_text);
  WriteTextFile(log_path, log_text);
  (registry_line.empty() ? ServerCounters().workstations_unregistered : ServerCounters().workstations_registered)
      .fetch_add(1);
}

}  // namespace dravel
