// A client process for the lifetime tests (one the tests can kill).
//
//   corba_test_client URL [ORB options...] [objects N] [parallel] [call-sleep MS]
//
// objects N      creates N server objects (1 when not given)
// parallel       makes two calls at once on the first object, so that the
//                ORB opens a second connection to the server
// call-sleep MS  starts a call that sleeps MS on the server, without waiting
//
// Then prints "ready" and waits for a line or the end of its input, and
// leaves after shutting its ORB down (its connections close).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Dravel5.hh"
#include "corba/orb_args.h"

namespace {

void Sleep(Dravel5::IDravel_ptr object, int ms) {
  CORBA::Any data;
  data <<= CORBA::Long(ms);
  const CORBA::WChar provider[] = {'S', 'l', 'e', 'e', 'p', 0};
  try {
    CORBA::Any_var result = object->AS_DataRequest(provider, data);
  } catch (const CORBA::Exception&) {
    // Killed or shut down while calling: nothing to report.
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string url = argv[1];
  std::vector<std::string> orb_args = {argv[0]};
  int objects = 1, call_sleep_ms = 0;
  bool parallel = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "objects") == 0 && i + 1 < argc) {
      objects = std::stoi(argv[++i]);
    } else if (std::strcmp(argv[i], "parallel") == 0) {
      parallel = true;
    } else if (std::strcmp(argv[i], "call-sleep") == 0 && i + 1 < argc) {
      call_sleep_ms = std::stoi(argv[++i]);
    } else {
      orb_args.push_back(argv[i]);
    }
  }
  dravel::corba::OrbArgv args(dravel::corba::WithOrbDefaults(orb_args, dravel::corba::ClientOrbDefaults()));
  CORBA::ORB_var orb = CORBA::ORB_init(args.argc(), args.argv());
  std::vector<Dravel5::IDravel_var> held;
  std::thread caller;
  try {
    CORBA::Object_var object = orb->string_to_object(url.c_str());
    Dravel5::DravelFactory_var factory = Dravel5::DravelFactory::_narrow(object);
    for (int i = 0; i < objects; ++i) held.emplace_back(factory->CreateInstance("test"));
    if (parallel) {
      std::thread other([&] { Sleep(held[0], 300); });
      Sleep(held[0], 300);
      other.join();
    }
    if (call_sleep_ms > 0) caller = std::thread([&] { Sleep(held[0], call_sleep_ms); });
  } catch (const CORBA::Exception& failure) {
    std::fprintf(stderr, "test client: %s\n", failure._name());
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  if (caller.joinable()) caller.join();
  held.clear();
  orb->destroy();
  return 0;
}
