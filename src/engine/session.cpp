/*
 * Hands out store connections per upper-cased alias and tracks them until they are given back or
 * destroyed. Database picks or opens one; Execute and FillFresh go through it, as does a
 * Transaction built from a session. EndOfCall and the destructor return the pooled ones. Each path
 * that adds or removes a connection also moves the open_connections counter, so the two must
 * change together.
 */
#include "engine/session.h"

#include <atomic>

#include "engine/connection_pool.h"
#include "engine/engine_config.h"
#include "engine/names.h"
#include "engine/storage.h"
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
  // Own connections are not handed back; they close when the map is destroyed after this body.
  for (auto& [alias, held] : connections_) {
    ServerCounters().open_connections.Add(alias, -static_cast<std::int64_t>(held.size()));
    for (Held& h : held) {
      if (h.pool != nullptr) h.pool->GiveBack(std::move(h.connection));
    }
  }
}

StoreConnection& Session::Database(std::string_view alias) {
  std::string key = UpperName(alias);
  auto it = connections_.find(key);
  if (it != connections_.end()) {
    // A transaction wins even if its connection is also reading, as its uncommitted edits are
    // visible only there.
    for (const Held& h : it->second) {
      if (h.connection->InTransaction()) return *h.connection;
    }
    for (const Held& h : it->second) {
      if (!h.connection->Reading()) return *h.connection;
    }
  }
  std::string location;
  try {
    location = EngineConfig::Resolve(alias);
  } catch (const FileError& e) {  // no engine.conf: a database error of whoever opens
    throw DatabaseError(e.what());
  }
  Held held;
  if (IsPostgresLocation(location)) {
    held.pool = &PoolFor(key, location);
    held.connection = held.pool->Borrow();
  } else {
    held.connection = OpenStore(location);
  }
  // Stored only once open, so a failed open leaves no empty entry for IsConnected to find. The
  // reference returned is to the connection itself, so it stays good when the vector grows.
  StoreConnection& opened = *connections_[key].emplace_back(std::move(held)).connection;
  ServerCounters().open_connections.Add(key, 1);
  return opened;
}

bool Session::IsConnected(std::string_view alias) const { return connections_.count(UpperName(alias)) != 0; }

int Session::connection_count() const {
  size_t n = 0;
  for (const auto& [alias, held] : connections_) n += held.size();
  return static_cast<int>(n);
}

void Session::EndOfCall() noexcept {
  for (auto it = connections_.begin(); it != connections_.end();) {
    std::vector<Held>& held = it->second;
    for (auto h = held.begin(); h != held.end();) {
      bool keep = h->pool == nullptr;
      if (!keep) {
        try {
          keep = h->connection->Pinned();
        } catch (...) {
          keep = true;  // asked again at the next call's end
        }
      }
      if (keep) {
        ++h;
        continue;
      }
      h->pool->GiveBack(std::move(h->connection));
      ServerCounters().open_connections.Add(it->first, -1);
      h = held.erase(h);
    }
    // An alias left without connections loses its entry, since IsConnected tests just for the key.
    it = held.empty() ? connections_.erase(it) : std::next(it);
  }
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
    // The savepoint name doubles as the mark of a nested unit: Commit and the destructor choose by
    // whether it is empty.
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
  // Reached only if the call above did not throw; otherwise the destructor still rolls back.
  done_ = true;
}

}  // namespace dravel
