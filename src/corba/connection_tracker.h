// Ties server objects to the client connections their calls arrive on and
// releases an object when the last of them ends.
//
// The ORB says nothing when a connection closes, so one thread watches the
// sockets itself: poll() for a hang-up (POLLRDHUP, POLLHUP, POLLERR), never
// reading, on its own duplicate of each socket, so that a socket number the
// ORB closes and reuses can never be mistaken for the old connection. TCP
// sockets get keepalive, so a peer that vanishes without a FIN is noticed too.
// Idleness alone never releases anything.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace dravel::corba {

// TCP keepalive of watched sockets: first probe after `idle_s` of silence,
// then every `interval_s`; the peer is gone after `count` unanswered probes.
struct KeepAlive {
  int idle_s = 60;
  int interval_s = 10;
  int count = 6;
};

class ConnectionTracker {
 public:
  using ObjectKey = std::uint64_t;
  // Called once, on the watcher thread, when an object's last connection has
  // ended. It must not call back into the tracker's Tie for the same object.
  using Release = std::function<void()>;

  explicit ConnectionTracker(KeepAlive keep_alive = {});
  // Stops watching and closes the duplicates; releases nothing.
  ~ConnectionTracker();
  ConnectionTracker(const ConnectionTracker&) = delete;
  ConnectionTracker& operator=(const ConnectionTracker&) = delete;

  // Starts the watcher thread. Throws std::system_error when it cannot.
  void Start();
  // Stops the watcher thread: from then on nothing is released. Idempotent.
  void Stop();

  ObjectKey NewKey();
  // Registers an object; it is tied to no connection yet. The flag returned
  // turns true when the object's release begins: what Tie would answer false
  // from then on, readable without the tracker's lock.
  std::shared_ptr<const std::atomic<bool>> Add(ObjectKey key, Release release);
  // Forgets an object (it has been destroyed); its release is not called.
  void Remove(ObjectKey key);

  // Ties the object to the connection whose socket is `fd` (borrowed; the
  // tracker keeps a duplicate). A negative fd, an unknown object or a socket
  // that cannot be duplicated tie nothing. Returns false only when the object
  // is already being released (its calls should be refused).
  bool Tie(ObjectKey key, int fd);

  // For tests: objects registered, connections watched.
  std::size_t ObjectCount() const;
  std::size_t ConnectionCount() const;

 private:
  struct Object {
    Release release;
    std::set<ino_t> connections;
    std::shared_ptr<std::atomic<bool>> releasing = std::make_shared<std::atomic<bool>>(false);
  };
  struct Connection {
    int fd;               // our duplicate
    std::uint64_t serial;  // tells a connection from a later one of the same inode
    std::set<ObjectKey> objects;
  };

  void Watch();
  void Wake();
  void DropConnection(ino_t id);  // REQUIRES: mu_ held

  const KeepAlive keep_alive_;
  int wake_fd_ = -1;  // eventfd that interrupts poll()

  mutable std::mutex mu_;
  // Protected by mu_:
  std::map<ObjectKey, Object> objects_;
  std::map<ino_t, Connection> connections_;  // by socket inode: unique while our duplicate is open
  ObjectKey next_key_ = 1;
  std::uint64_t next_serial_ = 1;
  bool stopping_ = false;

  std::thread watcher_;
};

}  // namespace dravel::corba
