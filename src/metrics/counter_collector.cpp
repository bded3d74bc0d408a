/*
 * Turns the process-wide counters into Prometheus families each time Collect runs, keeping no
 * totals of its own. Small helpers build the result from the inside out: an atomic is read to a
 * double, wrapped in a sample with its labels, and the samples are gathered under one family name.
 * Collect lists the plain and per-alias families first, then appends the two per-operation
 * families. The loads are separate and take no common lock here, so figures within one scrape can
 * be a few calls apart.
 */
#include "metrics/counter_collector.h"

#include <string>
#include <utility>

#include "platform/server_counters.h"

namespace dravel::metrics {
namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// The relaxed load gives an untorn number but no order relative to other counters, which is enough
// for figures that are only reported. A double holds whole counts exactly up to 2^53; larger ones
// are rounded.
double Value(const std::atomic<std::uint64_t>& counter) {
  return static_cast<double>(counter.load(std::memory_order_relaxed));
}

// Fills just the value slot that matches the type. Everything but Counter lands in the gauge slot,
// so a histogram must not be built here; DurationHistogram does that.
ClientMetric Sample(MetricType type, double value, std::vector<ClientMetric::Label> labels = {}) {
  ClientMetric metric;
  metric.label = std::move(labels);
  if (type == MetricType::Counter) {
    metric.counter.value = value;
  } else {
    metric.gauge.value = value;
  }
  return metric;
}

MetricFamily Family(std::string name, std::string help, MetricType type, std::vector<ClientMetric> samples) {
  return MetricFamily{std::move(name), std::move(help), type, std::move(samples)};
}

MetricFamily One(std::string name, std::string help, MetricType type, double value) {
  return Family(std::move(name), std::move(help), type, {Sample(type, value)});
}

// Counts of several outcomes of one thing, as one family with a label.
MetricFamily ByLabel(std::string name, std::string help, const std::string& label,
                     std::vector<std::pair<std::string, const std::atomic<std::uint64_t>*>> counts) {
  std::vector<ClientMetric> samples;
  // The counters come as pointers because an atomic cannot be copied into the list. Each pair
  // yields one sample: with label "outcome", the pair "applied" becomes outcome="applied".
  for (const auto& [value, counter] : counts) samples.push_back(Sample(MetricType::Counter, Value(*counter), {{label, value}}));
  return Family(std::move(name), std::move(help), MetricType::Counter, std::move(samples));
}

// The server keeps a separate count per bucket, while Prometheus wants each bucket to include all
// the smaller ones. Counts of 3, 2 and a last 1 beyond the bounds become 3, 5 and a total of 6.
ClientMetric DurationHistogram(const std::string& operation, const CallCounters& calls) {
  ClientMetric metric;
  metric.label = {{"operation", operation}};
  std::uint64_t cumulative = 0;
  // The loop runs over the bounds, not the buckets: `buckets` must have exactly one slot more than
  // kCallSecondsBounds, or the last slot would be added twice or a slot missed.
  for (std::size_t i = 0; i < kCallSecondsBounds.size(); ++i) {
    cumulative += calls.buckets[i].load(std::memory_order_relaxed);
    metric.histogram.bucket.push_back({cumulative, kCallSecondsBounds[i]});
  }
  // Taking the total from the same loads keeps it from falling below the last finite bucket, even
  // while calls are being counted.
  cumulative += calls.buckets.back().load(std::memory_order_relaxed);
  // The serializer writes the +Inf bucket from the sample count.
  metric.histogram.sample_count = cumulative;
  // Nanoseconds to the seconds that the metric's name promises: 1,500,000,000 becomes 1.5. The sum
  // is loaded after the buckets, so it may already include a call they lack.
  metric.histogram.sample_sum = static_cast<double>(calls.total_ns.load(std::memory_order_relaxed)) / 1e9;
  return metric;
}

std::vector<MetricFamily> CallFamilies(const Counters& counters) {
  MetricFamily calls = Family("dravel_calls_total", "Calls of the IAppServer operations, by operation and outcome",
                              MetricType::Counter, {});
  MetricFamily durations = Family("dravel_call_duration_seconds",
                                  "How long calls of the IAppServer operations took, by operation",
                                  MetricType::Histogram, {});
  // The index ties a name to its counters, so kCountedOperations and `counters.calls` must keep
  // the same order; swapping entries in one alone would mislabel the figures.
  for (std::size_t i = 0; i < kCountedOperations.size(); ++i) {
    const std::string operation(kCountedOperations[i]);
    const CallCounters& counts = counters.calls[i];
    calls.metric.push_back(Sample(MetricType::Counter, Value(counts.succeeded), {{"operation", operation}, {"outcome", "ok"}}));
    calls.metric.push_back(Sample(MetricType::Counter, Value(counts.failed), {{"operation", operation}, {"outcome", "failed"}}));
    durations.metric.push_back(DurationHistogram(operation, counts));
  }
  return {std::move(calls), std::move(durations)};
}

// The type is passed in because an AliasGauge also holds a running count, the pool timeouts. With
// no aliases the family is returned without samples.
MetricFamily AliasFamily(const std::string& name, const std::string& help, MetricType type,
                         const AliasGauge& gauge) {
  MetricFamily family = Family(name, help, type, {});
  for (const auto& [alias, value] : gauge.Values()) {
    family.metric.push_back(Sample(type, static_cast<double>(value), {{"alias", alias}}));
  }
  return family;
}

}  // namespace

// `live_objects` is called in each Collect, on the thread that scrapes, and must not be empty:
// calling an empty std::function throws.
CounterCollector::CounterCollector(std::function<std::int64_t()> live_objects,
                                   std::chrono::steady_clock::time_point started)
    : live_objects_(std::move(live_objects)), started_(started) {}

std::vector<MetricFamily> CounterCollector::Collect() const {
  const Counters& c = ServerCounters();
  // The steady clock keeps the uptime right when the system's wall clock is set; the duration in
  // double keeps fractions of a second.
  const double uptime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::vector<MetricFamily> families = {
      One("dravel_server_objects", "Server objects that live now (the console's ClientCount)", MetricType::Gauge,
          static_cast<double>(live_objects_())),
      One("dravel_server_objects_limit", "Server objects that may live at once (--max-objects)", MetricType::Gauge,
          static_cast<double>(c.objects_limit.load())),
      One("dravel_server_objects_created_total", "Server objects created", MetricType::Counter,
          Value(c.objects_created)),
      One("dravel_server_objects_destroyed_total", "Server objects destroyed", MetricType::Counter,
          Value(c.objects_destroyed)),
      One("dravel_delivered_rows_total", "Rows delivered in data packets by AS_GetRecords", MetricType::Counter,
          Value(c.rows_delivered)),
      One("dravel_delivered_bytes_total", "Bytes of the data packets delivered by AS_GetRecords",
          MetricType::Counter, Value(c.bytes_delivered)),
      ByLabel("dravel_changes_total", "Changes of AS_ApplyUpdates, applied or refused", "outcome",
              {{"applied", &c.changes_applied}, {"refused", &c.changes_refused}}),
      ByLabel("dravel_workstation_checks_total", "Workstation checks, by whether the workstation is registered",
              "result", {{"registered", &c.workstations_registered}, {"not_registered", &c.workstations_unregistered}}),
      One("dravel_archives_total", "Numbered archives made", MetricType::Counter, Value(c.archives)),
      One("dravel_restores_total", "Restores from a numbered archive", MetricType::Counter, Value(c.restores)),
      One("dravel_rasp2_rebuilds_total", "Rebuilds of RASP2", MetricType::Counter, Value(c.rebuilds)),
      One("dravel_database_busy_waits_total", "Statements that waited for another connection's lock",
          MetricType::Counter, Value(c.busy_waits)),
      ByLabel("dravel_request_spins_total",
              "Reads of a connection's next request after a reply (--request-spin), by how they ended", "outcome",
              {{"caught", &c.request_spins.caught},
               {"slept", &c.request_spins.slept},
               {"crowded", &c.request_spins.crowded},
               {"skipped", &c.request_spins.skipped}}),
      AliasFamily("dravel_database_connections", "Open database connections, by alias", MetricType::Gauge,
                  c.open_connections),
      AliasFamily("dravel_db_pool_size", "Connections a PostgreSQL alias's pool may hold (--db-pool)",
                  MetricType::Gauge, c.pool_size),
      AliasFamily("dravel_db_pool_in_use", "Connections of the pool lent to sessions", MetricType::Gauge,
                  c.pool_in_use),
      AliasFamily("dravel_db_pool_waiting", "Calls waiting for a free connection of the pool", MetricType::Gauge,
                  c.pool_waiting),
      AliasFamily("dravel_db_pool_timeouts_total", "Calls that found no free connection within --db-pool-wait",
                  MetricType::Counter, c.pool_timeouts),
      One("dravel_uptime_seconds", "Seconds since the server started", MetricType::Gauge, uptime),
  };
  // Appended in a loop because CallFamilies returns two families from one pass over the
  // operations; moving them avoids copying their samples.
  for (MetricFamily& family : CallFamilies(c)) families.push_back(std::move(family));
  return families;
}

}  // namespace dravel::metrics
