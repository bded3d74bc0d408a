#include "corba/orb_server.h"


#include <iostream>
#include <thread>
#include <vector>

#include "corba/codeset_fallback.h"
#include "corba/connection_tracker.h"
#include "corba/factory_servant.h"
#include "corba/iiop_address.h"
#include "corba/key_addressing.h"
#include "corba/live_objects.h"
#include "corba/naming_registration.h"
#include "corba/orb_args.h"
#include "corba/orb_log_capture.h"
#include "corba/packet_message_limit.h"
#include "corba/server_objects.h"
#include "corba/tls_endpoint.h"
#include "platform/errors.h"
#include "platform/malloc_tuning.h"
#include "platform/text_lines.h"

namespace dravel::corba {

namespace {

constexpr const char* kFactoryKey = "DravelFactory";

// The server's ORB options, each added only when the command line lacks it.
std::vector<OrbDefault> ServerDefaults(bool plain) {
  std::vector<OrbDefault> defaults = {
      // every interface, port 5905
      {{"endPoint", "endPointNoPublish"}, "endPoint", "giop:tcp::5905"},
      // never close a client's connection for idleness: it would end its object
      {{"inConScanPeriod"}, "inConScanPeriod", "0"},
      // data packets run to many megabytes; omniORB's default stops at 2 MB
      {{"giopMaxMsgSize"}, "giopMaxMsgSize", "268435456"},
      {{"nativeCharCodeSet"}, "nativeCharCodeSet", "windows-1251"},
      {{"nativeWCharCodeSet"}, "nativeWCharCodeSet", "UTF-16"},
  };
  if (!plain) defaults.erase(defaults.begin());
  return defaults;
}

std::string StartFailure(const CORBA::Exception& failure, const OrbLogCapture& log) {
  std::string cause = log.Messages();
  if (cause.empty()) {
    cause = failure._name();
    if (const auto* system = CORBA::SystemException::_downcast(&failure)) {
      const char* minor = system->NP_minorString();
      if (minor != nullptr) cause += std::string(" (") + minor + ")";
    }
  }
  return "Cannot start the ORB: " + cause;
}

std::string ProgramName(const char* argv0) {
  const std::string path = argv0 != nullptr ? argv0 : "";
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs `work` on a thread of its own and waits: shutting the ORB down destroys
// the remaining server objects, which must not happen on the caller's thread
// (the window's), nor on an upcall thread (where the ORB refuses to shut down).
template <typename Work>
void OnOwnThread(Work work) {
  std::thread(work).join();
}

}  // namespace

class OrbServer::Impl {
 public:
  Impl(int argc, char** argv, ObjectCreator creator, const std::string& ior_path, LogLevel log_level,
       const ServerSecurity& security);
  ~Impl();

  std::string corbaloc;
  std::string ior;
  const std::shared_ptr<LiveObjects> live = std::make_shared<LiveObjects>();

 private:
  void Start(ObjectCreator creator, const std::string& ior_path);
  void Stop() noexcept;

  OrbArgv args_;
  const std::string program_;  // for warnings: argv[0] without its directory
  const LogLevel log_level_;
  const int max_objects_;
  const std::shared_ptr<ConnectionTracker> tracker_ = std::make_shared<ConnectionTracker>();
  CORBA::ORB_var orb_;
  std::unique_ptr<ServerObjects> objects_;
  PortableServer::Servant_var<FactoryServant> factory_;
};

OrbServer::Impl::Impl(int argc, char** argv, ObjectCreator creator, const std::string& ior_path,
                      LogLevel log_level, const ServerSecurity& security)
    : args_(WithSecurityArgs(WithOrbDefaults(std::vector<std::string>(argv, argv + argc),
                                             ServerDefaults(!security.no_plain)),
                             security)),
      program_(ProgramName(argc > 0 ? argv[0] : nullptr)),
      log_level_(log_level),
      max_objects_(security.max_objects) {
  TuneMallocForPackets();
  try {
    InstallServerTls(security.tls);
  } catch (const Error& failure) {
    throw OrbStartError(failure.what());
  }
  try {
    Start(std::move(creator), ior_path);
  } catch (...) {
    Stop();
    throw;
  }
}

OrbServer::Impl::~Impl() { Stop(); }

void OrbServer::Impl::Start(ObjectCreator creator, const std::string& ior_path) {
  try {
    tracker_->Start();
  } catch (const std::exception& failure) {
    throw OrbStartError(std::string("Cannot start the ORB: ") + failure.what());
  }
  CORBA::Object_var factory;
  {
    OrbLogCapture log;
    try {
      orb_ = CORBA::ORB_init(args_.argc(), args_.argv());
      InstallCodeSetFallback();
      InstallKeyAddressing();
      LimitPacketsToMessageSize();
      CORBA::Object_var root_object = orb_->resolve_initial_references("RootPOA");
      PortableServer::POA_var root = PortableServer::POA::_narrow(root_object);
      CORBA::Object_var ins_object = orb_->resolve_initial_references("omniINSPOA");
      PortableServer::POA_var ins = PortableServer::POA::_narrow(ins_object);

      objects_ = std::make_unique<ServerObjects>(root, tracker_, log_level_, max_objects_, live);
      factory_ = new FactoryServant(std::move(creator), *objects_);
      PortableServer::ObjectId_var factory_id = PortableServer::string_to_ObjectId(kFactoryKey);
      ins->activate_object_with_id(factory_id.in(), factory_.in());
      factory = ins->id_to_reference(factory_id.in());

      PortableServer::POAManager_var root_manager = root->the_POAManager();
      root_manager->activate();
      PortableServer::POAManager_var ins_manager = ins->the_POAManager();
      ins_manager->activate();

      CORBA::String_var text = orb_->object_to_string(factory);
      ior = text.in();
      if (std::optional<IiopAddress> address = FirstIiopAddress(factory); address && address->port != 0) {
        corbaloc = corba::CorbalocUrl(*address, kFactoryKey);
      } else if (std::optional<IiopAddress> tls = FirstTlsAddress(factory)) {
        corbaloc = TlsCorbalocUrl(*tls, kFactoryKey);
      }
    } catch (const CORBA::Exception& failure) {
      throw OrbStartError(StartFailure(failure, log));
    }
    log.Forward();
  }
  // Before the IOR file, which tells scripts that the server is ready. A
  // naming service that cannot be reached costs only the name.
  if (std::optional<std::string> failure = BindInNamingService(orb_, factory)) {
    std::cerr << program_ << ": warning: DravelFactory is not registered in the naming service: " << *failure
              << std::endl;
  }
  if (!ior_path.empty()) {
    try {
      WriteTextFile(ior_path, ior);
    } catch (const Error& failure) {
      throw OrbStartError(failure.what());
    }
  }
}

void OrbServer::Impl::Stop() noexcept {
  tracker_->Stop();  // before the POA goes: releases use it
  if (CORBA::is_nil(orb_)) return;
  CORBA::ORB_ptr orb = orb_.in();
  OnOwnThread([&] {
    try {
      orb->shutdown(true);  // no more calls; those in flight finish
      factory_ = nullptr;
      objects_.reset();
      orb->destroy();       // releases the remaining server objects
    } catch (const CORBA::Exception&) {
      // The ORB is going away with the process either way.
    }
  });
  orb_ = CORBA::ORB::_nil();
}

OrbServer::OrbServer(int argc, char** argv, ObjectCreator creator, const std::string& ior_path,
                     LogLevel log_level, const ServerSecurity& security)
    : impl_(std::make_unique<Impl>(argc, argv, std::move(creator), ior_path, log_level, security)) {}

OrbServer::~OrbServer() = default;

std::string OrbServer::CorbalocUrl() const { return impl_->corbaloc; }

std::string OrbServer::Ior() const { return impl_->ior; }

std::vector<LiveObjectStatus> OrbServer::ObjectStatuses() const { return impl_->live->Snapshot(); }

}  // namespace dravel::corba
