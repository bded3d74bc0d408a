// Two real Dravel5 servers on one database (shared_database.h), each in its
// own working directory, and what the tests of docs/SCALING.md ask of them:
// which server a client process's calls reach, corbalocs of several addresses.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server_harness.h"
#include "shared_database.h"

namespace dravel::e2e {

inline constexpr int kServers = 2;

// "corbaloc::1.2@127.0.0.1:P1,:1.2@127.0.0.1:P2/DravelFactory", in the order given.
std::string MultiAddressCorbaloc(const std::vector<int>& ports);

std::string StoreName(const ::testing::TestParamInfo<Store>& info);

class ManyServersTest : public ::testing::TestWithParam<Store> {
 protected:
  ManyServersTest();

  test_support::ServerProcess& server(int i) { return *servers_[i]; }
  // The database's rows as its own client sees them (PostgreSQL: libpq as
  // the superuser; SQLite: the files beside the servers).
  std::vector<test_support::SqlRow> Sql(const std::string& alias, const std::string& sql) const;

  // The servers this client process has connections to, by index.
  std::set<int> ServersOf(pid_t client) const;
  // The one server the client's calls go to; fails the test when there are more.
  int ServerOf(const test_support::ClientProcess& client) const;

  std::optional<PostgresDemoDatabase> postgres_;
  std::array<test_support::WorkDir, kServers> dirs_;
  std::array<std::unique_ptr<test_support::ServerProcess>, kServers> servers_;
  std::vector<int> ports_;
};

}  // namespace dravel::e2e
