// The servant of one server object: serves the seven IAppServer operations
// by name, without regard to ASCII letter case, one call at a time, on the
// AppServer it owns.
#pragma once

#include <omniORB4/CORBA.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "corba/connection_socket.h"
#include "corba/connection_tracker.h"
#include "corba/live_objects.h"
#include "platform/log_level.h"
#include "provider/app_server.h"

namespace dravel::corba {

// The repository ids a server object answers to (_is_a).
inline constexpr const char* kDravelRepoId = "IDL:Dravel5/IDravel:1.0";
inline constexpr const char* kAppServerRepoId = "IDL:Midas/IAppServer:1.0";
inline constexpr const char* kObjectRepoId = "IDL:omg.org/CORBA/Object:1.0";

// Failure code of an operation that failed: E_UNEXPECTED, sent as the minor
// code of CORBA::UNKNOWN (completed yes). Nothing else of the error is sent.
inline constexpr CORBA::ULong kEUnexpected = 0x8000FFFF;

class ServerObject : public PortableServer::ServantBase {
 public:
  // `key` is the object's entry in `tracker`, removed when the servant goes,
  // and its number in the log; `releasing` the flag the tracker gave for it; `log_level` says which calls are logged.
  // Its calls are counted in ServerCounters() and in its entry of `live`,
  // which it adds (`peer` its client, as PeerAddress gives it) and removes
  // when it goes.
  ServerObject(std::unique_ptr<AppServer> app, std::shared_ptr<ConnectionTracker> tracker,
               ConnectionTracker::ObjectKey key, std::shared_ptr<const std::atomic<bool>> releasing,
               LogLevel log_level, std::shared_ptr<LiveObjects> live, const std::string& peer);
  // Destroys the AppServer (its destruction handler runs here): on the thread
  // that drops the servant's last reference, after its last call finished.
  ~ServerObject() override;

  // Ties the object to the call's connection, then serves the call: one of
  // the seven operations runs under the AppServer's lock, reading the request
  // and writing the reply included; any other name is left to omniORB
  // (_is_a, _non_existent, ...; BAD_OPERATION for the rest). Refuses calls
  // (OBJECT_NOT_EXIST) once the object is being released. Each of the seven
  // is logged as call_log.h says, once.
  CORBA::Boolean _dispatch(omniCallHandle& handle) override;
  CORBA::Boolean _is_a(const char* repo_id) override;
  const char* _mostDerivedRepoId() override { return kDravelRepoId; }
  // Only CORBA::Object: no in-process stub may call into the servant directly.
  void* _ptrToInterface(const char* repo_id) override;

 private:
  // Ties the object to the call's connection; false once it is being released.
  bool Tie(omniCallHandle& handle);

  const std::unique_ptr<AppServer> app_;
  const std::shared_ptr<ConnectionTracker> tracker_;
  const ConnectionTracker::ObjectKey key_;
  const std::shared_ptr<const std::atomic<bool>> releasing_;
  std::mutex tied_mu_;  // its own: calls that are refused never take the AppServer's lock
  TiedConnection tied_;  // Protected by tied_mu_
  const LogLevel log_level_;
  const std::shared_ptr<LiveObjects> live_;
  const std::shared_ptr<LiveObjects::Entry> status_entry_;  // its entry in live_
};

}  // namespace dravel::corba
