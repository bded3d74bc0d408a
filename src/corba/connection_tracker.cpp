/*
 * Keeps objects and sockets linked in both directions and runs an object's release when its last
 * socket hangs up. Tie adds links under mu_; the watcher copies the descriptors under the lock,
 * polls without it, then locks again to undo the links of ended connections. A new or dropped
 * connection, or a stop, is signalled through the eventfd, so that poll returns and the list is
 * built afresh.
 */
#include "corba/connection_tracker.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace dravel::corba {

namespace {

// poll reports all of these but POLLRDHUP unasked, so Watch requests only that one.
constexpr short kHangUp = POLLRDHUP | POLLHUP | POLLERR | POLLNVAL;

void SetKeepAlive(int fd, const KeepAlive& keep_alive) {
  int domain = 0;
  socklen_t size = sizeof(domain);
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) return;
  // Unix sockets leave here, as the TCP options below do not apply to them.
  if (domain != AF_INET && domain != AF_INET6) return;
  // Best effort: a socket that refuses keepalive is still watched for hang-ups.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
  // With the defaults a vanished peer is noticed after about 60 + 6 * 10 = 120 seconds of silence.
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &keep_alive.idle_s, sizeof(keep_alive.idle_s));
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &keep_alive.interval_s, sizeof(keep_alive.interval_s));
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &keep_alive.count, sizeof(keep_alive.count));
}

}  // namespace

ConnectionTracker::ConnectionTracker(KeepAlive keep_alive) : keep_alive_(keep_alive) {
  // Non-blocking, so neither Wake nor the watcher's read can hang on it.
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

ConnectionTracker::~ConnectionTracker() {
  // The watcher uses the maps and wake_fd_, so it has to end before they are closed.
  Stop();
  for (auto& [id, connection] : connections_) close(connection.fd);
  close(wake_fd_);
}

void ConnectionTracker::Start() {
  std::lock_guard lock(mu_);
  // stopping_ is never reset, so a stopped tracker cannot be started again.
  if (watcher_.joinable() || stopping_) return;
  watcher_ = std::thread([this] { Watch(); });
}

void ConnectionTracker::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  // Sent after the flag is set, so the watcher finds the flag when poll returns.
  Wake();
  // A release runs on the watcher thread, which cannot join itself if it gets here.
  if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id()) watcher_.join();
}

ConnectionTracker::ObjectKey ConnectionTracker::NewKey() {
  std::lock_guard lock(mu_);
  return next_key_++;
}

std::shared_ptr<const std::atomic<bool>> ConnectionTracker::Add(ObjectKey key, Release release) {
  std::lock_guard lock(mu_);
  // Adding a key again replaces its release but keeps its links and flag.
  Object& object = objects_[key];
  object.release = std::move(release);
  // Shared ownership lets the caller read the flag even after Remove has erased the entry.
  return object.releasing;
}

void ConnectionTracker::Remove(ObjectKey key) {
  bool dropped = false;
  {
    std::lock_guard lock(mu_);
    auto it = objects_.find(key);
    if (it == objects_.end()) return;
    for (ino_t id : it->second.connections) {
      auto connection = connections_.find(id);
      if (connection == connections_.end()) continue;
      connection->second.objects.erase(key);
      // With no object left to release, our duplicate would only hold the socket open.
      if (connection->second.objects.empty()) {
        DropConnection(id);
        dropped = true;
      }
    }
    objects_.erase(it);
  }
  // poll() holds on to a closed duplicate (and so keeps the socket open) until it returns.
  if (dropped) Wake();
}

bool ConnectionTracker::Tie(ObjectKey key, int fd) {
  struct stat info {};
  // The inode identifies the socket whatever its descriptor number; the system calls are made
  // before taking the lock.
  const bool known_socket = fd >= 0 && fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
  bool added = false;
  {
    std::lock_guard lock(mu_);
    auto object = objects_.find(key);
    if (object == objects_.end()) return true;
    // Checked before the socket, so an object being released is refused even when fd is -1.
    if (*object->second.releasing) return false;
    if (!known_socket || stopping_) return true;
    const ino_t id = info.st_ino;
    if (object->second.connections.count(id) != 0) return true;
    auto connection = connections_.find(id);
    if (connection == connections_.end()) {
      const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (copy < 0) return true;
      // Socket options belong to the socket, not the descriptor, so they hold for the ORB's
      // descriptor as well.
      SetKeepAlive(copy, keep_alive_);
      connection = connections_.emplace(id, Connection{copy, next_serial_++, {}}).first;
      added = true;
    }
    connection->second.objects.insert(key);
    object->second.connections.insert(id);
  }
  // The current poll works from an older list and would not notice the new socket.
  if (added) Wake();
  return true;
}

std::size_t ConnectionTracker::ObjectCount() const {
  std::lock_guard lock(mu_);
  return objects_.size();
}

std::size_t ConnectionTracker::ConnectionCount() const {
  std::lock_guard lock(mu_);
  return connections_.size();
}

void ConnectionTracker::Wake() {
  const std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing else can fail here.
  [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof(one));
}

// Clears the connection's side only; callers deal with the objects that still list the id.
void ConnectionTracker::DropConnection(ino_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  close(it->second.fd);
  connections_.erase(it);
}

void ConnectionTracker::Watch() {
  std::vector<pollfd> fds;
  std::vector<std::pair<ino_t, std::uint64_t>> ids;  // inode and serial of each fds[i]
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      fds.assign(1, pollfd{wake_fd_, POLLIN, 0});
      // A dummy for the eventfd in slot 0 keeps ids and fds on the same index.
      ids.assign(1, {0, 0});
      for (const auto& [id, connection] : connections_) {
        fds.push_back(pollfd{connection.fd, POLLRDHUP, 0});
        ids.emplace_back(id, connection.serial);
      }
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR: look again
    // Reading resets the counter, however many wakes it holds; left unread, it would make every
    // later poll return at once.
    if (fds[0].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] ssize_t got = read(wake_fd_, &count, sizeof(count));
    }

    std::vector<Release> releases;
    {
      std::lock_guard lock(mu_);
      if (stopping_) return;
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if ((fds[i].revents & kHangUp) == 0) continue;
        const auto [id, serial] = ids[i];
        auto connection = connections_.find(id);
        // Dropped (or dropped and tied again) while we polled: not this one.
        if (connection == connections_.end() || connection->second.serial != serial) continue;
        for (ObjectKey key : connection->second.objects) {
          Object& object = objects_.at(key);
          object.connections.erase(id);
          // An object tied to A and B stays when A ends, leaving {B}; when B ends the set is empty
          // and it is released. The flag goes up under the lock, so a Tie that follows is refused.
          if (object.connections.empty() && !*object.releasing) {
            *object.releasing = true;
            // Copied, because the entry may be erased once the lock is dropped.
            releases.push_back(object.release);
          }
        }
        // Comes after the loop, which walks the set that this destroys.
        DropConnection(id);
      }
    }
    // Outside the lock: a release may destroy the object, which calls Remove.
    for (Release& release : releases) {
      // An exception leaving the thread would end the process, and the remaining releases must
      // still run.
      try {
        if (release) release();
      } catch (...) {
        // The object stays registered and its calls keep being refused.
      }
    }
  }
}

}  // namespace dravel::corba
