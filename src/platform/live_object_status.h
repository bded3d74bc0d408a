// One live server object as the status page shows it: a copy taken at one
// moment, owned by the caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace dravel {

struct LiveObjectStatus {
  std::uint64_t object = 0;   // the object's number, as in the log of calls
  std::string client_host;    // the client's address ("" when not known, "local" for a Unix socket)
  int client_port = 0;        // 0 when not known
  std::chrono::system_clock::time_point created_at;
  std::uint64_t calls = 0;    // calls of the seven operations served
  std::optional<std::chrono::system_clock::time_point> last_call_at;
  std::string open_query_provider;  // Windows-1251; "" when no query stands open
};

}  // namespace dravel
