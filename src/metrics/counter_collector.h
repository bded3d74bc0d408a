// The server's counters (platform/server_counters.h) as Prometheus metric
// families, read at each scrape: the layers that count know nothing of
// Prometheus, and nothing is counted twice.
#pragma once

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace dravel::metrics {

class CounterCollector : public prometheus::Collectable {
 public:
  // `live_objects` gives the server objects that live now (ClientCount);
  // `started` is when the process started, for the uptime. Thread-safe.
  CounterCollector(std::function<std::int64_t()> live_objects, std::chrono::steady_clock::time_point started);

  std::vector<prometheus::MetricFamily> Collect() const override;

 private:
  const std::function<std::int64_t()> live_objects_;
  const std::chrono::steady_clock::time_point started_;
};

}  // namespace dravel::metrics
