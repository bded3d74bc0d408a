#include "balancer.h"

#include <fstream>
#include <stdexcept>

#include "process_sockets.h"
#include "server_harness.h"
#include "wait_until.h"

namespace dravel::e2e {

namespace {

// The configuration of docs/SCALING.md on loopback: least connections, since
// each client holds its connection through the balancer for as long as it
// runs; a refused connection tried again on another server; idle connections
// kept for a working day; a failed server out after one check.
std::string Configuration(int port, const std::vector<int>& server_ports) {
  std::string text =
      "global\n"
      "  maxconn 1000\n"
      "defaults\n"
      "  mode tcp\n"
      "  timeout connect 2s\n"
      "  timeout client 8h\n"
      "  timeout server 8h\n"
      "  retries 2\n"
      "  option redispatch\n"
      "frontend dravel\n"
      "  bind 127.0.0.1:" + std::to_string(port) + "\n"
      "  default_backend dravel_servers\n"
      "backend dravel_servers\n"
      "  balance leastconn\n"
      "  default-server check inter 500ms fall 1 rise 1\n";
  for (std::size_t i = 0; i < server_ports.size(); ++i) {
    text += "  server dravel" + std::to_string(i + 1) + " 127.0.0.1:" + std::to_string(server_ports[i]) + "\n";
  }
  return text;
}

}  // namespace

Balancer::Balancer(const std::vector<int>& server_ports) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    const std::string config = dir_.File("haproxy.cfg");
    std::ofstream(config) << Configuration(port_, server_ports);
    test_support::ChildOptions options;
    options.stdout_file = options.stderr_file = dir_.File("output");
    // -db: in the foreground, no daemon; -f: this configuration only.
    process_ = std::make_unique<test_support::ChildProcess>(
        std::vector<std::string>{HAPROXY_PROGRAM, "-db", "-f", config}, options);
    if (test_support::WaitUntil([&] { return !process_->Running() || ListensOn(process_->pid(), port_); },
                                test_support::kProcessPatience) &&
        process_->Running()) {
      return;
    }
    process_.reset();  // the port was taken meanwhile, or it failed: once more
  }
  std::ifstream output(dir_.File("output"));
  throw std::runtime_error("haproxy did not start: " +
                           std::string(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>()));
}

Balancer::~Balancer() = default;

std::string Balancer::corbaloc() const {
  return "corbaloc::1.2@127.0.0.1:" + std::to_string(port_) + "/DravelFactory";
}

}  // namespace dravel::e2e
