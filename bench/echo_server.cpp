// echo_server: the bare omniORB floor for a small call. Serves one Echo
// object that hands back the any it gets, writes its IOR to the file named
// on the command line and runs until SIGINT or SIGTERM.
//
//   echo_server IORFILE [-ORBendPoint giop:tcp:127.0.0.1:0]
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "corba/orb_args.h"
#include "echo.hh"

namespace {

class EchoServant : public POA_DravelBench::Echo {
 public:
  CORBA::Any* Call(const CORBA::Any& value) override { return new CORBA::Any(value); }
};

// The server side of the options Dravel5 uses too.
std::vector<dravel::corba::OrbDefault> EchoDefaults() {
  return {
      {{"endPoint", "endPointNoPublish"}, "endPoint", "giop:tcp:127.0.0.1:0"},
      {{"giopMaxMsgSize"}, "giopMaxMsgSize", "268435456"},
      {{"inConScanPeriod"}, "inConScanPeriod", "0"},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: echo_server IORFILE [-ORB options]\n");
    return 2;
  }
  const std::string ior_file = argv[1];
  std::vector<std::string> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);

  // Blocked here, so that the ORB's threads inherit the mask and one thread
  // takes the signal with sigwait.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  dravel::corba::OrbArgv orb_args(dravel::corba::WithOrbDefaults(args, EchoDefaults()));
  CORBA::ORB_var orb = CORBA::ORB_init(orb_args.argc(), orb_args.argv());
  CORBA::Object_var root = orb->resolve_initial_references("RootPOA");
  PortableServer::POA_var poa = PortableServer::POA::_narrow(root);
  PortableServer::Servant_var<EchoServant> servant = new EchoServant;  // the POA shares ownership
  PortableServer::ObjectId_var id = poa->activate_object(servant);
  CORBA::Object_var reference = servant->_this();
  {
    CORBA::String_var ior = orb->object_to_string(reference);
    std::ofstream out(ior_file + ".tmp", std::ios::binary | std::ios::trunc);
    out << ior.in();
    out.close();
    if (!out || std::rename((ior_file + ".tmp").c_str(), ior_file.c_str()) != 0) {
      std::fprintf(stderr, "echo_server: cannot write %s\n", ior_file.c_str());
      return 1;
    }
  }
  PortableServer::POAManager_var manager = poa->the_POAManager();
  manager->activate();

  std::thread stopper([&orb, &stop_signals] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    orb->shutdown(false);
  });
  orb->run();
  stopper.join();
  orb->destroy();
  return 0;
}
