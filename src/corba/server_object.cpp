#include "corba/server_object.h"

#include <omniORB4/callHandle.h>

#include <chrono>
#include <cstring>

#include "corba/app_server_operations.h"
#include "corba/call_log.h"
#include "corba/connection_socket.h"
#include "corba/operation_call.h"
#include "corba/request_spin.h"
#include "platform/server_counters.h"

namespace dravel::corba {

namespace {

// Holds the object's own lock for a whole call, and ends the call under it
// also when the operation never ran (a request that could not be read).
class AppServerLock {
 public:
  explicit AppServerLock(AppServer& app) : app_(app) { app_.Lock(); }
  ~AppServerLock() {
    app_.EndOfCall();
    app_.Unlock();
  }
  AppServerLock(const AppServerLock&) = delete;
  AppServerLock& operator=(const AppServerLock&) = delete;

 private:
  AppServer& app_;
};

// Arms the thread's next read of the call's connection when the call is
// done, whatever its outcome: omniORB writes the reply, then reads the
// client's next request on this thread.
class ArmNextRequest {
 public:
  explicit ArmNextRequest(int fd) : fd_(fd) {}
  ~ArmNextRequest() { ArmRequestSpin(fd_); }
  ArmNextRequest(const ArmNextRequest&) = delete;
  ArmNextRequest& operator=(const ArmNextRequest&) = delete;

 private:
  int fd_;
};

// Fills in the rest of `entry` and logs it, when `level` asks for it: the
// peer address is looked up only for a line that is written.
void LogFinished(LogLevel level, ConnectionTracker::ObjectKey key, CallLogEntry& entry, const OperationCall& call,
                 const char* operation, omniCallHandle& handle, std::chrono::steady_clock::time_point started) {
  if (!LogsCall(level, entry.failure.has_value())) return;
  entry.duration = std::chrono::steady_clock::now() - started;
  entry.client = PeerAddress(CallSocket(handle));
  entry.object = key;
  entry.operation = operation;
  entry.provider = call.Provider();
  LogCall(level, entry);
}

// Counts the call for the metrics and for the status page. REQUIRES: the
// object's lock held (the open query is read from the AppServer).
void CountFinished(LiveObjects::Entry& live, AppServer& app, const char* operation, bool failed,
                   std::chrono::steady_clock::time_point started) {
  ServerCounters().CountCall(operation, failed, std::chrono::steady_clock::now() - started);
  live.CountCall(app.OpenQueryProvider());
}

}  // namespace

ServerObject::ServerObject(std::unique_ptr<AppServer> app, std::shared_ptr<ConnectionTracker> tracker,
                           ConnectionTracker::ObjectKey key, std::shared_ptr<const std::atomic<bool>> releasing,
                           LogLevel log_level, std::shared_ptr<LiveObjects> live, const std::string& peer)
    : app_(std::move(app)),
      tracker_(std::move(tracker)),
      key_(key),
      releasing_(std::move(releasing)),
      log_level_(log_level),
      live_(std::move(live)),
      status_entry_(live_->Add(key_, peer)) {}

ServerObject::~ServerObject() {
  live_->Remove(key_);
  tracker_->Remove(key_);
}

bool ServerObject::Tie(omniCallHandle& handle) {
  std::lock_guard lock(tied_mu_);
  if (tied_.Holds(handle)) return !releasing_->load(std::memory_order_acquire);
  if (!tracker_->Tie(key_, CallSocket(handle))) return false;
  tied_.Remember(handle);
  return true;
}

CORBA::Boolean ServerObject::_dispatch(omniCallHandle& handle) {
  if (!Tie(handle)) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
  const ArmNextRequest arm(CallSocket(handle));
  const AppServerOperation* operation = FindAppServerOperation(handle.operation_name());
  if (operation == nullptr) return false;
  AppServerLock lock(*app_);
  OperationCall call(*operation, handle.operation_name(), *app_);
  const auto started = std::chrono::steady_clock::now();
  // The metrics and the status page count the call before its reply goes: a
  // client that has the reply and reads /metrics or /status sees its own call
  // there. A request that cannot be read is counted when its failure comes.
  bool counted = false;
  call.SetAfterRun([&](bool failed) {
    // The database connections go back before the reply: a client that has
    // its reply finds them back in the pool.
    app_->EndOfCall();
    CountFinished(*status_entry_, *app_, operation->name, failed, started);
    counted = true;
  });
  CallLogEntry entry;
  try {
    handle.upcall(this, call);
  } catch (const CORBA::Exception& failure) {
    // The operation's own error when it failed; else the request or the
    // reply could not be read or written.
    entry.failure = call.failure() ? *call.failure() : std::string("CORBA::") + failure._name();
    LogFinished(log_level_, key_, entry, call, operation->name, handle, started);
    if (!counted) CountFinished(*status_entry_, *app_, operation->name, true, started);
    throw;
  }
  LogFinished(log_level_, key_, entry, call, operation->name, handle, started);
  return true;
}

CORBA::Boolean ServerObject::_is_a(const char* repo_id) {
  if (repo_id == nullptr) return false;
  return std::strcmp(repo_id, kDravelRepoId) == 0 || std::strcmp(repo_id, kAppServerRepoId) == 0 ||
         std::strcmp(repo_id, kObjectRepoId) == 0;
}

void* ServerObject::_ptrToInterface(const char* repo_id) {
  // omniORB's convention: a non-null marker for CORBA::Object.
  if (repo_id != nullptr && std::strcmp(repo_id, kObjectRepoId) == 0) return reinterpret_cast<void*>(1);
  return nullptr;
}

}  // namespace dravel::corba
