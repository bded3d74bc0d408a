// The server objects that live now, for the status page: who each belongs to,
// since when, how many calls it has served and what query it keeps open.
// Thread-safe: objects come and go on the ORB's threads while the status page
// reads on its own.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "corba/connection_tracker.h"
#include "platform/live_object_status.h"

namespace dravel::corba {

class LiveObjects {
 public:
  // A new object, `peer` its client as PeerAddress gives it ("" when none).
  void Add(ConnectionTracker::ObjectKey key, const std::string& peer);
  // The object is gone.
  void Remove(ConnectionTracker::ObjectKey key);
  // The object has served one more call, which left the query of
  // `open_query_provider` ("" none) open.
  void CountCall(ConnectionTracker::ObjectKey key, std::string open_query_provider);

  // Every live object, in the order of their numbers.
  std::vector<LiveObjectStatus> Snapshot() const;

 private:
  mutable std::mutex mu_;
  std::map<ConnectionTracker::ObjectKey, LiveObjectStatus> objects_;  // Protected by mu_
};

}  // namespace dravel::corba
