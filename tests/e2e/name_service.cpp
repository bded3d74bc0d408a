/*
 * Runs omniNames as a child process for the lifetime of one object and builds the URLs that lead
 * to it. The constructor takes a port from FreePort, starts the child on it and asks ListensOn
 * whether this very child got it, with a new port for each of up to five attempts. The URL
 * builders then read the port of the attempt that succeeded.
 */
#include "name_service.h"

#include <filesystem>
#include <stdexcept>

#include "process_sockets.h"
#include "server_harness.h"
#include "wait_until.h"

namespace dravel::e2e {

bool NameService::Available() {
#ifdef OMNINAMES_PROGRAM
  return true;
#else
  return false;
#endif
}

NameService::NameService() {
#ifndef OMNINAMES_PROGRAM
  throw std::runtime_error("omniNames is not installed");
#else
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    const std::string port = std::to_string(port_);
    test_support::ChildOptions options;
    options.stdout_file = options.stderr_file = log_dir_.File("output");
    // -start: a fresh log directory has no naming data yet.
    process_ = std::make_unique<test_support::ChildProcess>(
        std::vector<std::string>{OMNINAMES_PROGRAM, "-start", port, "-logdir", log_dir_.path().string(),
                                 "-ORBendPoint", "giop:tcp:127.0.0.1:" + port},
        options);
    // The wait also ends when the child exits, so a lost port does not use up the whole patience;
    // hence the second look at Running().
    if (test_support::WaitUntil([&] { return !process_->Running() || ListensOn(process_->pid(), port_); },
                                test_support::kProcessPatience) &&
        process_->Running()) {
      return;
    }
    process_.reset();  // the port was taken meanwhile, or it failed: once more
    std::filesystem::remove_all(log_dir_.path());
    std::filesystem::create_directories(log_dir_.path());
  }
  throw std::runtime_error("omniNames did not start");
#endif
}

NameService::~NameService() = default;

std::string NameService::corbaloc() const {
  return "corbaloc::1.2@127.0.0.1:" + std::to_string(port_) + "/NameService";
}

std::string NameService::corbaname(const std::string& name) const {
  return "corbaname::1.2@127.0.0.1:" + std::to_string(port_) + "#" + name;
}

}  // namespace dravel::e2e
