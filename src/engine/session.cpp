#include "engine/session.h"

#include <sqlite3.h>

#include <atomic>

#include "engine/connection.h"
#include "engine/engine_config.h"
#include "engine/names.h"
#include "engine/storage.h"
#include "engine/value_codec.h"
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

Connection& Session::Database(std::string_view alias) {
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
  auto connection = std::make_unique<Connection>(DatabaseFileOf(directory));
  Connection& opened = *connections_[key].emplace_back(std::move(connection));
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
  Connection& connection = Database(alias);
  sqlite3_stmt* stmt = connection.Cached(Cp1251ToUtf8(sql));
  ScopedReset reset(stmt);
  int expected = sqlite3_bind_parameter_count(stmt);
  if (expected != static_cast<int>(values.size())) {
    throw DatabaseError(FormatMessage("The statement takes %s values, %s given",
                                      {std::to_string(expected), std::to_string(values.size())}));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    std::optional<FieldKind> kind;
    if (i < kinds.size()) kind = kinds[i];
    if (BindValue(stmt, static_cast<int>(i) + 1, values[i], kind) != SQLITE_OK) connection.ThrowError();
  }
  RunToEnd(connection, stmt);
  return sqlite3_changes(connection.handle());
}

void Session::FillFresh(std::string_view alias, const std::function<void()>& fill) {
  Connection& connection = Database(alias);
  connection.ExecTrusted("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
  {
    Transaction unit(connection);
    fill();
    unit.Commit();
  }
  // Left unsynced: the file is complete for every reader now, and the
  // system writes it out in its own time.
  connection.ExecTrusted("PRAGMA journal_mode=WAL");
}

Session::Transaction::Transaction(Session& session, std::string_view alias) : Transaction(session.Database(alias)) {}

Session::Transaction::Transaction(Connection& connection) : connection_(connection) {
  if (!connection_.InTransaction()) {
    // IMMEDIATE takes the write lock now, so that the busy timeout applies
    // here rather than failing a later write half-way through the unit.
    connection_.ExecTrusted("BEGIN IMMEDIATE");
  } else {
    savepoint_ = "dravel_unit_" + std::to_string(connection_.NextSavepoint());
    connection_.ExecTrusted("SAVEPOINT " + savepoint_);
  }
}

Session::Transaction::~Transaction() {
  if (done_) return;
  try {
    if (savepoint_.empty()) {
      // A failed statement may have ended the transaction already.
      if (!sqlite3_get_autocommit(connection_.handle())) connection_.ExecTrusted("ROLLBACK");
    } else {
      connection_.ExecTrusted("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_);
    }
  } catch (const Error&) {
    // Nothing more can be done here; the connection reports the state at its
    // next statement.
  }
}

void Session::Transaction::Commit() {
  connection_.ExecTrusted(savepoint_.empty() ? std::string("COMMIT") : "RELEASE " + savepoint_);
  done_ = true;
}

}  // namespace dravel
