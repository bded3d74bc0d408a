#include "corba/server_object.h"

#include <omniORB4/callHandle.h>

#include <cstring>

#include "corba/app_server_operations.h"
#include "corba/connection_socket.h"
#include "corba/operation_call.h"

namespace dravel::corba {

namespace {

// Holds the object's own lock for a whole call.
class AppServerLock {
 public:
  explicit AppServerLock(AppServer& app) : app_(app) { app_.Lock(); }
  ~AppServerLock() { app_.Unlock(); }
  AppServerLock(const AppServerLock&) = delete;
  AppServerLock& operator=(const AppServerLock&) = delete;

 private:
  AppServer& app_;
};

}  // namespace

ServerObject::ServerObject(std::unique_ptr<AppServer> app, std::shared_ptr<ConnectionTracker> tracker,
                           ConnectionTracker::ObjectKey key)
    : app_(std::move(app)), tracker_(std::move(tracker)), key_(key) {}

ServerObject::~ServerObject() { tracker_->Remove(key_); }

CORBA::Boolean ServerObject::_dispatch(omniCallHandle& handle) {
  if (!tracker_->Tie(key_, CallSocket(handle))) throw CORBA::OBJECT_NOT_EXIST(0, CORBA::COMPLETED_NO);
  const AppServerOperation* operation = FindAppServerOperation(handle.operation_name());
  if (operation == nullptr) return false;
  AppServerLock lock(*app_);
  OperationCall call(*operation, handle.operation_name(), *app_);
  handle.upcall(this, call);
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
