#include "corba/server_objects.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "corba/connection_socket.h"
#include "corba/server_object.h"
#include "platform/log_line.h"
#include "platform/server_counters.h"

namespace dravel::corba {
namespace {

// The object id of a server object: its number and 128 random bits. A client
// that knows its own object's reference cannot reach another client's object
// by counting: the ids of the others cannot be guessed.
std::string NewObjectId(ConnectionTracker::ObjectKey key) {
  std::uint8_t random[16];
  size_t filled = 0;
  while (filled < sizeof random) {
    const ssize_t n = getrandom(random + filled, sizeof random - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id = std::to_string(key) + ".";
  for (std::uint8_t byte : random) {
    id += kHex[byte >> 4];
    id += kHex[byte & 15];
  }
  return id;
}

// omniORB's minor code for "no more server objects": a limit of this server.
constexpr CORBA::ULong kTooManyObjects = 0;

void LogRefusal(int max_objects) {
  LogLine line(std::chrono::system_clock::now());
  line.Add("event", "refused").Add("reason", "max-objects").Add("limit", std::to_string(max_objects));
  WriteLogLine(line);
}

}  // namespace

ServerObjects::ServerObjects(PortableServer::POA_ptr root, std::shared_ptr<ConnectionTracker> tracker,
                             LogLevel log_level, int max_objects, std::shared_ptr<LiveObjects> live)
    : tracker_(std::move(tracker)), log_level_(log_level), max_objects_(max_objects), live_(std::move(live)) {
  CORBA::PolicyList policies;
  policies.length(1);
  policies[0] = root->create_id_assignment_policy(PortableServer::USER_ID);
  PortableServer::POAManager_var manager = root->the_POAManager();
  poa_ = root->create_POA("DravelObjects", manager, policies);
  policies[0]->destroy();
  ServerCounters().objects_limit.store(max_objects);
}

ServerObjects::Slot ServerObjects::Reserve() {
  // Counted first, so that creations racing each other cannot pass the limit together.
  Slot slot(active_);
  if (active_->fetch_add(1) >= max_objects_) {
    LogRefusal(max_objects_);
    throw CORBA::NO_RESOURCES(kTooManyObjects, CORBA::COMPLETED_NO);
  }
  return slot;
}

Dravel5::IDravel_ptr ServerObjects::Activate(std::unique_ptr<AppServer> app, int socket, Slot slot) {
  const ConnectionTracker::ObjectKey key = tracker_->NewKey();
  PortableServer::ObjectId_var oid = PortableServer::string_to_ObjectId(NewObjectId(key).c_str());

  // Borrowed: releases run only while the POA lives (see the constructor).
  PortableServer::POA_ptr poa = poa_.in();
  const PortableServer::ObjectId released_oid = oid.in();
  auto releasing = tracker_->Add(key, [poa, released_oid, active = slot.HandOver()] {
    active->fetch_sub(1);
    try {
      poa->deactivate_object(released_oid);
    } catch (const CORBA::Exception&) {
      // Already deactivated, or the server is stopping: nothing is left to do.
    }
  });
  // The POA keeps its own reference; this one goes at the end of the scope.
  PortableServer::Servant_var<ServerObject> servant =
      new ServerObject(std::move(app), tracker_, key, std::move(releasing), log_level_, live_, PeerAddress(socket));
  poa_->activate_object_with_id(oid.in(), servant.in());
  tracker_->Tie(key, socket);

  CORBA::Object_var object = poa_->id_to_reference(oid.in());
  return Dravel5::IDravel::_unchecked_narrow(object);
}

}  // namespace dravel::corba
