/*
 * Starts the servers of a test on one shared store and tells from a client process's sockets which
 * server it talks to. The constructor prepares the shared database first, starts the servers after
 * that and keeps their ports in index order. ServersOf compares those ports with the remote ends
 * of the client's sockets, and ServerOf narrows the result to one index.
 */
#include "many_servers.h"

#include "process_sockets.h"

namespace dravel::e2e {

std::string MultiAddressCorbaloc(const std::vector<int>& ports) {
  std::string text = "corbaloc:";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    text += (i == 0 ? "" : ",") + std::string(":1.2@127.0.0.1:") + std::to_string(ports[i]);
  }
  return text + "/DravelFactory";
}

std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::kPostgres ? "PostgreSQL" : "SQLiteFiles";
}

ManyServersTest::ManyServersTest() {
  if (GetParam() == Store::kPostgres) {
    postgres_.emplace();
    for (const test_support::WorkDir& dir : dirs_) dir.Write("engine.conf", postgres_->engine_conf());
  } else {
    for (int i = 1; i < kServers; ++i) ShareSqliteFiles(dirs_[0], dirs_[i]);
  }
  for (int i = 0; i < kServers; ++i) {
    servers_[i] = std::make_unique<test_support::ServerProcess>(dirs_[i]);
    ports_.push_back(servers_[i]->port());
  }
}

std::vector<test_support::SqlRow> ManyServersTest::Sql(const std::string& alias, const std::string& sql) const {
  // The SQLite files are shared, so directory 0 can answer for both servers.
  return postgres_ ? postgres_->Sql(alias, sql) : dirs_[0].Sql(alias, sql);
}

std::set<int> ManyServersTest::ServersOf(pid_t client) const {
  std::set<int> servers;
  for (const TcpSocket& socket : TcpSockets(client)) {
    for (int i = 0; i < kServers; ++i) {
      if (socket.remote == "127.0.0.1:" + std::to_string(ports_[i])) servers.insert(i);
    }
  }
  return servers;
}

int ManyServersTest::ServerOf(const test_support::ClientProcess& client) const {
  const std::set<int> servers = ServersOf(client.pid());
  EXPECT_EQ(servers.size(), 1u) << "the client's connections reach " << servers.size() << " servers";
  // Without a matching connection the result is -1, which a caller must check before using it as
  // an index; with several it is the lowest index.
  return servers.empty() ? -1 : *servers.begin();
}

}  // namespace dravel::e2e
