// The server objects that live now, for the status page: who each belongs to,
// since when, how many calls it has served and what query it keeps open.
// Thread-safe: objects come and go on the ORB's threads while the status page
// reads on its own.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "corba/connection_tracker.h"
#include "platform/live_object_status.h"

namespace dravel::corba {

class LiveObjects {
 public:
  // One object's entry. Its calls are counted on it under its own lock, so
  // that calls of different objects never wait for each other here.
  class Entry {
   public:
    // The object has served one more call, which left the query of
    // `open_query_provider` ("" none) open.
    void CountCall(std::string_view open_query_provider);

   private:
    friend class LiveObjects;
    mutable std::mutex mu_;
    LiveObjectStatus status_;  // Protected by mu_
  };

  // A new object, `peer` its client as PeerAddress gives it ("" when none).
  // The entry stays valid after Remove; what is counted on it then is lost.
  std::shared_ptr<Entry> Add(ConnectionTracker::ObjectKey key, const std::string& peer);
  // The object is gone.
  void Remove(ConnectionTracker::ObjectKey key);
  // Entry::CountCall on the object's entry, when it is live.
  void CountCall(ConnectionTracker::ObjectKey key, std::string_view open_query_provider);

  // Every live object, in the order of their numbers.
  std::vector<LiveObjectStatus> Snapshot() const;

 private:
  mutable std::mutex mu_;
  std::map<ConnectionTracker::ObjectKey, std::shared_ptr<Entry>> objects_;  // Protected by mu_
};

}  // namespace dravel::corba
