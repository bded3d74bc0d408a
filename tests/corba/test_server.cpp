// The test server: OrbServer with test AppServers.
//
//   corba_test_server --ior FILE --state FILE [ORB options...]
//
// Prints "url CORBALOC" once it serves, then runs until SIGTERM or SIGINT and
// exits 0 after shutting the ORB down. A failed start prints the message and
// exits 1.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corba/orb_server.h"
#include "test_app_server.h"

int main(int argc, char** argv) {
  std::string ior_path, state_path;
  std::vector<char*> orb_args = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ior") == 0 && i + 1 < argc) {
      ior_path = argv[++i];
    } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
      state_path = argv[++i];
    } else {
      orb_args.push_back(argv[i]);
    }
  }
  // Blocked before the ORB's threads exist, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  dravel::corba_test::SetStateFile(state_path);
  try {
    dravel::corba::OrbServer server(
        static_cast<int>(orb_args.size()), orb_args.data(),
        [] { return std::make_unique<dravel::corba_test::TestAppServer>(); }, ior_path);
    std::printf("url %s\n", server.CorbalocUrl().c_str());
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
  } catch (const dravel::corba::OrbStartError& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
