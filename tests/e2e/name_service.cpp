#include "name_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "process_sockets.h"
#include "server_harness.h"
#include "wait_until.h"

namespace dravel::e2e {

namespace {

// A loopback port that is free now (the system picks it). Another process
// may take it before omniNames does: the caller tries again then.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  if (!ok) throw std::runtime_error("no free port");
  return ntohs(address.sin_port);
}

// Whether process `pid` itself listens on TCP `port`: a socket it holds
// (/proc/PID/fd) is a listening socket of that port (/proc/net/tcp). A
// connection test alone would take another process that got the port
// between FreePort and omniNames's start for omniNames.
bool ListensOn(pid_t pid, int port) {
  for (const TcpSocket& socket : TcpSockets(pid)) {
    if (socket.listening && socket.local_port == port) return true;
  }
  return false;
}

}  // namespace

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
