// A real omniNames on a loopback port of its own, with its log in a
// temporary directory, for the tests of registration in a naming service.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"
#include "temp_dir.h"

namespace dravel::e2e {

class NameService {
 public:
  // Starts omniNames and waits until it takes connections. Throws
  // std::runtime_error when it does not come up.
  NameService();
  ~NameService();  // kills it
  NameService(const NameService&) = delete;
  NameService& operator=(const NameService&) = delete;

  int port() const { return port_; }
  // "corbaloc::1.2@127.0.0.1:PORT/NameService", for -ORBInitRef NameService=...
  std::string corbaloc() const;
  // "corbaname::1.2@127.0.0.1:PORT#NAME": what a client resolves.
  std::string corbaname(const std::string& name) const;

  // Whether omniNames is installed here.
  static bool Available();

 private:
  test_support::TempDir log_dir_{"dravel-omninames"};
  std::unique_ptr<test_support::ChildProcess> process_;
  int port_ = 0;
};

}  // namespace dravel::e2e
