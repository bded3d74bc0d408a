// The integration tests' world: the test server in a process of its own, and
// this test process as its client, with an ORB set up as a client should be.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dravel5.hh"
#include "child_process.h"
#include "platform/variant.h"

namespace dravel::corba_test {

// This process's ORB (client defaults: idle connections kept, Windows-1251).
CORBA::ORB_ptr ClientOrb();

struct ServerState {
  int created = 0, destroyed = 0, busy = 0, violations = 0;
  int live() const { return created - destroyed; }
};

// A temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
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

// Polls `condition` until it holds or `timeout` passes; whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// A client process holding server objects (see test_client.cpp).
std::unique_ptr<ChildProcess> StartClient(const std::string& url, const std::vector<std::string>& args);

// CORBA values for the static stub.
CORBA::WChar* Wide(const std::string& cp1251);  // caller frees (WString_var)
CORBA::Any* AnyOf(const Variant& value);
Variant ValueOf(const CORBA::Any& any);

class ServerTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(server_.Stop(), 0); }
  TestServer server_;
};

}  // namespace dravel::corba_test
