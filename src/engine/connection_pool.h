// The connections of one PostgreSQL alias, shared by all sessions of the
// process: a session borrows one for a call and gives it back at the end of
// the call, unless it must keep it (store.h, Pinned). Engine-internal.
//
// At most `size` connections exist at once, lent out or idle. A borrower
// past that waits up to the pool's wait for one to come back, then fails with
// "No free connection to database DB within 10 s (pool of 20)", and the log
// gets a line saying so. A connection that comes back is made ready for the
// next client (ReadyForReuse) or closed; an idle one that the database has
// dropped meanwhile (a restarted server, a killed backend) is closed when it
// would be lent, and another is taken or opened.
//
// Threads: any thread may borrow and give back at any time.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pool_limits.h"
#include "engine/store.h"

namespace dravel {

class ConnectionPool {
 public:
  // `alias` (upper case) names the pool in texts and metrics; `location` is
  // the alias's connection string.
  ConnectionPool(std::string alias, std::string location, const PoolLimits& limits);
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // An idle connection that is still alive, else a new one while the pool
  // has room, else the first to come back within the wait. Throws
  // DatabaseError (no free connection in time; the database refuses a new one).
  std::unique_ptr<StoreConnection> Borrow();
  // Takes `connection` back: ready for the next borrower, or closed.
  void GiveBack(std::unique_ptr<StoreConnection> connection) noexcept;

  // Closes the idle connections (the lent ones come back as usual).
  void CloseIdle() noexcept;

  const std::string& alias() const { return alias_; }
  int size() const { return limits_.size; }

 private:
  void TimedOut();  // REQUIRES: mu_ not held

  const std::string alias_;
  const std::string location_;
  const PoolLimits limits_;
  std::mutex mu_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<StoreConnection>> idle_;  // Protected by mu_
  int open_ = 0;                                        // lent out and idle; Protected by mu_
};

// The process's pool for `alias` at `location`, made at first use with the
// limits then in force. Pools live until the process ends.
ConnectionPool& PoolFor(std::string_view alias, std::string_view location);

// Closes the idle connections of every pool: when the aliases are forgotten
// (EngineConfig::Reset), so that nothing of the process stays connected to a
// database it no longer names (a database cannot be dropped, or copied as a
// template, while a connection to it is open).
void CloseIdlePooledConnections() noexcept;

}  // namespace dravel
