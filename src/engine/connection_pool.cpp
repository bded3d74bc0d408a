#include "engine/connection_pool.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

#include "platform/errors.h"
#include "platform/log_line.h"
#include "platform/server_counters.h"

namespace dravel {
namespace {

// The process-wide limits and pools, each behind its lock.
struct Limits {
  std::mutex mu;
  PoolLimits value;  // Protected by mu
};

Limits& TheLimits() {
  static Limits* const limits = new Limits;  // never destroyed: pools outlive main's locals
  return *limits;
}

struct Pools {
  std::mutex mu;
  // By upper-case alias and location; never removed.
  std::map<std::pair<std::string, std::string>, std::unique_ptr<ConnectionPool>> by_key;  // Protected by mu
};

Pools& ThePools() {
  // Never destroyed: sessions of ORB threads may still give connections back
  // while the process ends.
  static Pools* const pools = new Pools;
  return *pools;
}

// "10", "0.3": the wait as the texts give it.
std::string Seconds(std::chrono::milliseconds wait) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(wait.count()) / 1000);
  return text;
}

// Counts a borrower among those waiting from its first wait to its return.
class Waiting {
 public:
  explicit Waiting(const std::string& alias) : alias_(alias) {}
  ~Waiting() {
    if (counted_) ServerCounters().pool_waiting.Add(alias_, -1);
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;
  void Begin() {
    if (!counted_) ServerCounters().pool_waiting.Add(alias_, 1);
    counted_ = true;
  }

 private:
  const std::string& alias_;
  bool counted_ = false;
};

}  // namespace

void SetPoolLimits(const PoolLimits& limits) {
  std::scoped_lock lock(TheLimits().mu);
  TheLimits().value = limits;
}

PoolLimits CurrentPoolLimits() {
  std::scoped_lock lock(TheLimits().mu);
  return TheLimits().value;
}

ConnectionPool::ConnectionPool(std::string alias, std::string location, const PoolLimits& limits)
    : alias_(std::move(alias)), location_(std::move(location)), limits_(limits) {
  ServerCounters().pool_size.Add(alias_, limits_.size);
  ServerCounters().pool_in_use.Add(alias_, 0);
  ServerCounters().pool_waiting.Add(alias_, 0);
  ServerCounters().pool_timeouts.Add(alias_, 0);
}

std::unique_ptr<StoreConnection> ConnectionPool::Borrow() {
  std::unique_lock lock(mu_);
  const auto deadline = std::chrono::steady_clock::now() + limits_.wait;
  Waiting waiting(alias_);
  for (;;) {
    while (!idle_.empty()) {
      std::unique_ptr<StoreConnection> connection = std::move(idle_.back());
      idle_.pop_back();
      if (connection->Alive()) {
        ServerCounters().pool_in_use.Add(alias_, 1);
        return connection;
      }
      --open_;  // dropped by the database while idle: closed, never lent
    }
    if (open_ < limits_.size) break;
    waiting.Begin();
    if (returned_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        open_ >= limits_.size) {
      lock.unlock();
      TimedOut();
    }
  }
  // Connecting takes a while: the slot is taken, the lock is not held.
  ++open_;
  lock.unlock();
  try {
    std::unique_ptr<StoreConnection> connection = OpenStore(location_);
    ServerCounters().pool_in_use.Add(alias_, 1);
    return connection;
  } catch (...) {
    lock.lock();
    --open_;
    returned_.notify_one();
    throw;
  }
}

void ConnectionPool::GiveBack(std::unique_ptr<StoreConnection> connection) noexcept {
  ServerCounters().pool_in_use.Add(alias_, -1);
  bool reusable = false;
  try {
    reusable = connection->ReadyForReuse();
  } catch (...) {
    reusable = false;
  }
  if (!reusable) connection.reset();  // closed outside the lock
  {
    std::scoped_lock lock(mu_);
    if (reusable) {
      idle_.push_back(std::move(connection));
    } else {
      --open_;
    }
  }
  returned_.notify_one();
}

void ConnectionPool::CloseIdle() noexcept {
  std::vector<std::unique_ptr<StoreConnection>> closing;
  {
    std::scoped_lock lock(mu_);
    closing.swap(idle_);
    open_ -= static_cast<int>(closing.size());
  }
  closing.clear();  // closed outside the lock
  returned_.notify_all();
}

void ConnectionPool::TimedOut() {
  ServerCounters().pool_timeouts.Add(alias_, 1);
  const std::string seconds = Seconds(limits_.wait);
  LogLine line(std::chrono::system_clock::now());
  line.Add("event", "pool-timeout").Add("alias", alias_).Add("pool", std::to_string(limits_.size));
  line.Add("wait_s", seconds);
  WriteLogLine(line);
  throw DatabaseError(FormatMessage("No free connection to database %s within %s s (pool of %s)",
                                    {alias_, seconds, std::to_string(limits_.size)}));
}

ConnectionPool& PoolFor(std::string_view alias, std::string_view location) {
  Pools& pools = ThePools();
  std::scoped_lock lock(pools.mu);
  auto key = std::make_pair(std::string(alias), std::string(location));
  auto found = pools.by_key.find(key);
  if (found == pools.by_key.end()) {
    auto pool = std::make_unique<ConnectionPool>(key.first, key.second, CurrentPoolLimits());
    found = pools.by_key.emplace(std::move(key), std::move(pool)).first;
  }
  return *found->second;
}

void CloseIdlePooledConnections() noexcept {
  Pools& pools = ThePools();
  std::scoped_lock lock(pools.mu);
  for (auto& [key, pool] : pools.by_key) pool->CloseIdle();
}

}  // namespace dravel
