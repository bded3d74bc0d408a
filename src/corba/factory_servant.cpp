#include "corba/factory_servant.h"

#include "corba/connection_socket.h"
#include "corba/server_object.h"

namespace dravel::corba {

namespace {

// The socket of the factory call served on this thread: an upcall runs from
// _dispatch to CreateInstance on one thread, and nothing else carries the
// connection there.
thread_local int t_factory_call_socket = -1;

class CallSocketScope {
 public:
  explicit CallSocketScope(int socket) : saved_(t_factory_call_socket) { t_factory_call_socket = socket; }
  ~CallSocketScope() { t_factory_call_socket = saved_; }
  CallSocketScope(const CallSocketScope&) = delete;
  CallSocketScope& operator=(const CallSocketScope&) = delete;

 private:
  int saved_;
};

}  // namespace

FactoryServant::FactoryServant(ObjectCreator creator, ServerObjects& objects)
    : creator_(std::move(creator)), objects_(objects) {}

CORBA::Boolean FactoryServant::_dispatch(omniCallHandle& handle) {
  CallSocketScope scope(CallSocket(handle));
  return POA_Dravel5::DravelFactory::_dispatch(handle);
}

Dravel5::IDravel_ptr FactoryServant::CreateInstance(const char* /*instance_name*/) {
  // The instance name only labels the object for the client; the server keeps none.
  ServerObjects::Slot slot = objects_.Reserve();  // before the object, whose making is counted
  std::unique_ptr<AppServer> app;
  try {
    app = creator_();
  } catch (...) {
    throw CORBA::UNKNOWN(kEUnexpected, CORBA::COMPLETED_NO);
  }
  if (app == nullptr) throw CORBA::UNKNOWN(kEUnexpected, CORBA::COMPLETED_NO);
  return objects_.Activate(std::move(app), t_factory_call_socket, std::move(slot));
}

}  // namespace dravel::corba
