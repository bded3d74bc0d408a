#include "metrics/status_page.h"

#include <nlohmann/json.hpp>


#include "platform/cp1251.h"
#include "platform/log_line.h"

namespace dravel::metrics {
namespace {

// The log's form of a time, so that the page and the log can be matched.
std::string UtcText(std::chrono::system_clock::time_point at) { return LogTimestamp(at); }

nlohmann::ordered_json ObjectJson(const LiveObjectStatus& object) {
  return {
      {"object", object.object},
      {"client_address", object.client_host},
      {"client_port", object.client_port},
      {"created_at", UtcText(object.created_at)},
      {"calls", object.calls},
      {"last_call_at", object.last_call_at ? nlohmann::ordered_json(UtcText(*object.last_call_at)) : nlohmann::ordered_json()},
      {"open_query_provider", object.open_query_provider.empty()
                                  ? nlohmann::ordered_json()
                                  : nlohmann::ordered_json(Cp1251ToUtf8(object.open_query_provider))},
  };
}

}  // namespace

std::string StatusJson(const ServerStatus& status) {
  nlohmann::ordered_json objects = nlohmann::ordered_json::array();
  for (const LiveObjectStatus& object : status.objects) objects.push_back(ObjectJson(object));
  const nlohmann::ordered_json page = {
      {"version", status.version},
      {"started_at", UtcText(status.started_at)},
      {"server_objects", objects.size()},
      {"objects", std::move(objects)},
  };
  // Invalid UTF-8 (it cannot come from Cp1251ToUtf8) would be replaced, not thrown.
  return page.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace dravel::metrics
