// A real HAProxy in TCP mode on a loopback port of its own, spreading new
// connections over the servers it is given (docs/SCALING.md has the
// configuration it follows). The configuration is generated into a
// temporary directory; the system's haproxy service plays no part.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace dravel::e2e {

class Balancer {
 public:
  // Starts haproxy in front of the servers on these loopback ports and waits
  // until it takes connections. Throws std::runtime_error when it does not
  // come up (haproxy missing is a failure too).
  explicit Balancer(const std::vector<int>& server_ports);
  ~Balancer();  // kills it
  Balancer(const Balancer&) = delete;
  Balancer& operator=(const Balancer&) = delete;

  int port() const { return port_; }
  // "corbaloc::1.2@127.0.0.1:PORT/DravelFactory": the factory behind the balancer.
  std::string corbaloc() const;

 private:
  test_support::TempDir dir_{"dravel-balancer"};
  std::unique_ptr<test_support::ChildProcess> process_;
  int port_ = 0;
};

}  // namespace dravel::e2e
