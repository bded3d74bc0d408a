#include "engine/session.h"

#include <atomic>

#include "engine/engine_config.h"
#include "engine/names.h"
#include "engine/store.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/server_counters.h"

namespace dravel {
namespace {

// The process-wide pool of session numbers; a number is drawn once and never
// given back.
std::atomic<int> g_session_numbers{0};

}  // namespace

Session::Session(std::string_view component_name)
    : name_(std::string(component_name) + "_" + std::to_string(++g_session_numbers)) {}

Session::~Session() {
  for (const auto& [alias, pool] : connections_)
    ServerCounters().open_connections.Add(alias, -static_cast<std::int64_t>(pool.size()));
}

StoreConnection& Session::Database(std::string_view alias) {
  std::string key = UpperName(alias);
  auto it = connections_.find(key);
  if (it != connections_.end()) {
    for (const auto& c : it->second) {
      if (c->InTransaction()) return *c;
    }
    for (const auto& c : it->second) {
      if (!c->Reading()) return *c;
    }
  }
  std::string directory;
  try {
    directory = EngineConfig::Resolve(alias);
  } catch (const FileError& e) {  // no engine.conf: a database error of whoever opens
    throw DatabaseError(e.what());
  }
  std::unique_ptr<StoreConnection> connection = OpenStore(directory);
  StoreConnection& opened = *connections_[key].emplace_back(std::move(connection));
  ServerCounters().open_connections.Add(key, 1);
  return opened;
}

bool Session::IsConnected(std::string_view alias) const { return connections_.count(UpperName(alias)) != 0; }

int Session::connection_count() const {
  size_t n = 0;
  for (const auto& [alias, pool] : connections_) n += pool.size();
  return static_cast<int>(n);
}

int Session::Execute(std::string_view alias, std::string_view sql, const std::vector<Variant>& values,
                     const std::vector<FieldKind>& kinds) {
  return Database(alias).Execute(Cp1251ToUtf8(sql), values, kinds);
}

void Session::FillFresh(std::string_view alias, const std::function<void()>& fill) { Database(alias).FillFresh(fill); }

Session::Transaction::Transaction(Session& session, std::string_view alias) : Transaction(session.Database(alias)) {}

Session::Transaction::Transaction(StoreConnection& connection) : connection_(connection) {
  if (!connection_.InTransaction()) {
    connection_.Begin();
  } else {
    savepoint_ = connection_.NextSavepoint();
    connection_.Savepoint(savepoint_);
  }
}

Session::Transaction::~Transaction() {
  if (done_) return;
  try {
    if (savepoint_.empty()) {
      connection_.Rollback();
    } else {
      connection_.RollbackToSavepoint(savepoint_);
    }
  } catch (const Error&) {
    // Nothing more can be done here; the connection reports the state at its
    // next statement.
  }
}

void Session::Transaction::Commit() {
  if (savepoint_.empty()) {
    connection_.Commit();
  } else {
    connection_.ReleaseSavepoint(savepoint_);
  }
  done_ = true;
}

}  // namespace dravel
