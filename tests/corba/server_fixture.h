// The integration tests' world: the test server in a process of its own, and
// this test process as its client, with an ORB set up as a client should be.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Dravel5.hh"
#include "child_process.h"
#include "client_orb.h"
#include "platform/variant.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace dravel::corba_test {

// The shared pieces of every test that runs processes (tests/support).
using test_support::AnyOf;
using test_support::ChildProcess;
using test_support::ClientOrb;
using test_support::Run;
using test_support::RunResult;
using test_support::TempDir;
using test_support::ValueOf;
using test_support::WaitUntil;
using test_support::Wide;

struct ServerState {
  int created = 0, destroyed = 0, busy = 0, violations = 0;
  int live() const { return created - destroyed; }
};

class TestServer {
 public:
  // Starts the test server on a free loopback port with `orb_args` added.
  explicit TestServer(const std::vector<std::string>& orb_args = {});
  ~TestServer();

  const std::string& url() const { return url_; }
  std::string ior_file() const { return dir_.File("factory.ior"); }
  ServerState State() const;
  Dravel5::DravelFactory_ptr Factory() const { return factory_.in(); }
  Dravel5::IDravel_ptr NewObject() const;
  // SIGTERM, then its exit code (0 unless something went wrong in it, such
  // as a sanitizer report).
  int Stop();

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> process_;
  std::string url_;
  Dravel5::DravelFactory_var factory_;
};

// A client process holding server objects (see test_client.cpp).
std::unique_ptr<ChildProcess> StartClient(const std::string& url, const std::vector<std::string>& args);

class ServerTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(server_.Stop(), 0); }
  TestServer server_;
};

}  // namespace dravel::corba_test
