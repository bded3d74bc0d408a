// What the server has done since it started, counted where it happens and
// read by whoever exports it (the metrics endpoint): the layers below only
// count, they never know who reads.
//
// ServerCounters() is the one process-wide value of this kind: every field
// is an atomic or sits behind the value's own lock, so any thread may count
// and read at any time without further locking. Counters only grow; the
// open connections are a gauge (they go up and down).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace dravel {

// The seven IAppServer operations as the IDL spells them. Do not reorder:
// CallCounters are kept by this index.
inline constexpr std::array<std::string_view, 7> kCountedOperations = {
    "AS_ApplyUpdates", "AS_GetRecords", "AS_DataRequest", "AS_GetProviderNames",
    "AS_GetParams",    "AS_RowRequest", "AS_Execute"};

// Upper bounds (seconds) of the call duration buckets; the last bucket
// (+Inf) takes the rest.
inline constexpr std::array<double, 12> kCallSecondsBounds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                              0.1,   0.25,   0.5,   1,    2.5,   10};

// The calls of one operation.
struct CallCounters {
  std::atomic<std::uint64_t> succeeded{0};
  std::atomic<std::uint64_t> failed{0};
  // Calls by duration: buckets[i] those not longer than kCallSecondsBounds[i]
  // and longer than the bound before; the last one those past every bound.
  std::array<std::atomic<std::uint64_t>, kCallSecondsBounds.size() + 1> buckets{};
  std::atomic<std::uint64_t> total_ns{0};  // the durations' sum
};

// Open database connections by alias (upper case).
class AliasGauge {
 public:
  void Add(std::string_view alias, std::int64_t delta);
  std::map<std::string, std::int64_t> Values() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::int64_t> values_;  // Protected by mu_
};

struct Counters {
  std::atomic<std::uint64_t> objects_created{0};
  std::atomic<std::uint64_t> objects_destroyed{0};
  // How many server objects may live at once (--max-objects); 0 until set.
  std::atomic<std::int64_t> objects_limit{0};
  std::array<CallCounters, kCountedOperations.size()> calls{};
  // AS_GetRecords: rows written into data packets, and the packets' bytes.
  std::atomic<std::uint64_t> rows_delivered{0};
  std::atomic<std::uint64_t> bytes_delivered{0};
  // AS_ApplyUpdates: changes committed, changes that failed (error packets).
  std::atomic<std::uint64_t> changes_applied{0};
  std::atomic<std::uint64_t> changes_refused{0};
  // Workstation checks, by answer.
  std::atomic<std::uint64_t> workstations_registered{0};
  std::atomic<std::uint64_t> workstations_unregistered{0};
  // Numbered archives made, restores from them, rebuilds of RASP2.
  std::atomic<std::uint64_t> archives{0};
  std::atomic<std::uint64_t> restores{0};
  std::atomic<std::uint64_t> rebuilds{0};
  // Statements that found a database locked by another connection and waited.
  std::atomic<std::uint64_t> busy_waits{0};
  // Reads of a connection's next request that polled first (corba/request_spin.h),
  // by how they ended.
  struct RequestSpins {
    std::atomic<std::uint64_t> caught{0};   // the request (or the end of the connection) came while it polled
    std::atomic<std::uint64_t> slept{0};    // the wait ran out; the thread slept
    std::atomic<std::uint64_t> crowded{0};  // as many threads as may poll already did: slept at once
    std::atomic<std::uint64_t> skipped{0};  // after waits that ran out: slept at once
  } request_spins;
  AliasGauge open_connections;
  // The pools of PostgreSQL connections, by alias: their sizes, connections
  // lent out, calls waiting for one, and calls that waited in vain (a count
  // that only grows).
  AliasGauge pool_size;
  AliasGauge pool_in_use;
  AliasGauge pool_waiting;
  AliasGauge pool_timeouts;

  // Counts one call of `operation` (one of kCountedOperations; any other
  // name is not counted) that took `duration`.
  void CountCall(std::string_view operation, bool failed, std::chrono::nanoseconds duration);
};

// The process-wide counters (see the top of this file).
Counters& ServerCounters();

}  // namespace dravel
