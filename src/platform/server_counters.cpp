/*
 * Keeps the server's running tallies: calls sorted by operation and duration, and signed totals
 * per alias. Call tallies are separate relaxed atomics, so a reader may catch a call in one field
 * before it shows in the next. The alias totals are copied out under their mutex.
 */
#include "platform/server_counters.h"

#include <algorithm>
#include <string>

namespace dravel {

void AliasGauge::Add(std::string_view alias, std::int64_t delta) {
  std::scoped_lock lock(mu_);
  values_[std::string(alias)] += delta;
}

std::map<std::string, std::int64_t> AliasGauge::Values() const {
  std::scoped_lock lock(mu_);
  return values_;
}

void Counters::CountCall(std::string_view operation, bool failed, std::chrono::nanoseconds duration) {
  const auto found = std::find(kCountedOperations.begin(), kCountedOperations.end(), operation);
  if (found == kCountedOperations.end()) return;
  CallCounters& counters = calls[static_cast<std::size_t>(found - kCountedOperations.begin())];
  (failed ? counters.failed : counters.succeeded).fetch_add(1, std::memory_order_relaxed);
  const double seconds = std::chrono::duration<double>(duration).count();
  // The first bound not below the duration picks the bucket: 0.003 s gives index 2 (0.005), while
  // 11 s gives end(), index 12, the extra last bucket.
  const auto bound = std::lower_bound(kCallSecondsBounds.begin(), kCallSecondsBounds.end(), seconds);
  counters.buckets[static_cast<std::size_t>(bound - kCallSecondsBounds.begin())].fetch_add(1,
                                                                                           std::memory_order_relaxed);
  // A negative duration adds 0; cast to unsigned it would wrap to a huge sum.
  counters.total_ns.fetch_add(static_cast<std::uint64_t>(std::max<std::int64_t>(duration.count(), 0)),
                              std::memory_order_relaxed);
}

Counters& ServerCounters() {
  // Never destroyed: ORB threads may still count while the process ends.
  static Counters* const counters = new Counters;
  return *counters;
}

}  // namespace dravel
