// The ORB side of the server: starts omniORB, publishes the factory
// DravelFactory and serves the server objects it creates on the ORB's threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/live_object_status.h"
#include "platform/log_level.h"
#include "corba/server_security.h"
#include "provider/app_server.h"

namespace dravel::corba {

// Makes one new server object for each "CreateInstance". May throw: the
// request then fails and nothing is counted.
using ObjectCreator = std::function<std::unique_ptr<AppServer>()>;

// The ORB could not start (bad option, endpoint in use, ...). The text is the
// fatal message the host shows before it exits with code 1.
class OrbStartError : public Error {
 public:
  using Error::Error;
};

class OrbServer {
 public:
  // Hands the whole command line (argv[0] first) to CORBA::ORB_init, adding
  // the server's defaults only for what the command line leaves out (the
  // default endpoint among them). Publishes DravelFactory under the persistent
  // object key "DravelFactory", writes its IOR to the file `ior_path` (a path
  // text) and starts serving at once, on the ORB's own threads. When the ORB
  // has an initial reference "NameService", also binds the factory there as
  // "DravelFactory"; a failure of that is a warning on standard error.
  // The server objects log their calls at `log_level` (corba/call_log.h).
  // `security` adds the TLS endpoint, the address rules and the object limit
  // (corba/server_security.h). Throws OrbStartError when the ORB cannot start,
  // a TLS file among the causes.
  OrbServer(int argc, char** argv, ObjectCreator creator, const std::string& ior_path,
            LogLevel log_level = LogLevel::kFailures, const ServerSecurity& security = {});
  // Stops serving and shuts the ORB down.
  ~OrbServer();
  OrbServer(const OrbServer&) = delete;
  OrbServer& operator=(const OrbServer&) = delete;

  // Where clients find the factory: "corbaloc::1.2@HOST:PORT/DravelFactory".
  std::string CorbalocUrl() const;
  std::string Ior() const;
  // The server objects that live now (thread-safe; a copy).
  std::vector<LiveObjectStatus> ObjectStatuses() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dravel::corba
