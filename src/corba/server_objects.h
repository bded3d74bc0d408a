// The POA of the server objects: activates each new object, ties it to its
// client's connection, and deactivates it once its client's connections are
// all gone (in-flight calls finish first; the servant, and with it the
// AppServer, goes when its last call has).
#pragma once

#include <omniORB4/CORBA.h>

#include <atomic>
#include <memory>

#include "Dravel5.hh"
#include "corba/connection_tracker.h"
#include "corba/live_objects.h"
#include "platform/log_level.h"
#include "provider/app_server.h"

namespace dravel::corba {

class ServerObjects {
 public:
  // Creates the child POA "DravelObjects" of `root`: multi-threaded (calls of
  // different objects run in parallel), transient, ids chosen here, its POA
  // manager that of `root`. The tracker's watcher must be stopped before the
  // ORB shuts down: its releases use the POA. The objects log their calls
  // at `log_level` and show in `live` while they live. At most `max_objects`
  // live at once.
  ServerObjects(PortableServer::POA_ptr root, std::shared_ptr<ConnectionTracker> tracker, LogLevel log_level,
                int max_objects, std::shared_ptr<LiveObjects> live);
  ServerObjects(const ServerObjects&) = delete;
  ServerObjects& operator=(const ServerObjects&) = delete;

  // A place for one more object, taken before the object is made; given back
  // when it goes unused.
  class Slot {
   public:
    explicit Slot(std::shared_ptr<std::atomic<int>> live) : live_(std::move(live)) {}
    ~Slot() {
      if (live_) live_->fetch_sub(1);
    }
    Slot(Slot&& other) noexcept = default;
    Slot& operator=(Slot&&) = delete;
    // The object's release gives the place back from now on.
    std::shared_ptr<std::atomic<int>> HandOver() { return std::move(live_); }

   private:
    std::shared_ptr<std::atomic<int>> live_;
  };

  // Throws CORBA::NO_RESOURCES, and logs a line, when max_objects live
  // already: the objects there are untouched.
  Slot Reserve();

  // Serves `app` in `slot` as a new server object tied to the connection
  // `socket` (-1: none; the object then lives until the server stops).
  // Returns a new reference.
  Dravel5::IDravel_ptr Activate(std::unique_ptr<AppServer> app, int socket, Slot slot);

 private:
  PortableServer::POA_var poa_;
  const std::shared_ptr<ConnectionTracker> tracker_;
  const LogLevel log_level_;
  const int max_objects_;
  // Objects activated and not yet released; shared with the release callbacks.
  const std::shared_ptr<std::atomic<int>> active_ = std::make_shared<std::atomic<int>>(0);
  const std::shared_ptr<LiveObjects> live_;
};

}  // namespace dravel::corba
