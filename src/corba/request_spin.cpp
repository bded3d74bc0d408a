// This file defines recv() itself: no fortified inline recv() from the C
// library's headers may stand in its way.
#undef _FORTIFY_SOURCE
#include "corba/request_spin.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/server_counters.h"

namespace dravel::corba {
namespace {

std::atomic<std::int64_t> wait_ns{0};
std::atomic<int> max_threads{0};
std::atomic<int> polling{0};

// The socket whose next read may poll, on this thread; -1: none.
thread_local int armed_fd = -1;
// After waits that ran out: the waits still to skip, and how many the next
// wait that runs out makes the thread skip.
thread_local int skips_left = 0;
thread_local int skips_after_miss = 1;
constexpr int kMostSkips = 64;

// The C library's recv() is recvfrom() without an address; calling it so
// leaves the recv() below out of its own way.
ssize_t Read(int fd, void* buffer, std::size_t size, int flags) {
  return ::recvfrom(fd, buffer, size, flags, nullptr, nullptr);
}

void Count(std::atomic<std::uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// Polls `fd` until data, the end of the stream or an error comes, or `wait`
// has passed; then reads it as a plain recv() would.
ssize_t PollThenRead(int fd, void* buffer, std::size_t size, std::chrono::nanoseconds wait) {
  Counters::RequestSpins& counts = ServerCounters().request_spins;
  if (skips_left > 0) {
    --skips_left;
    Count(counts.skipped);
    return Read(fd, buffer, size, 0);
  }
  if (polling.fetch_add(1, std::memory_order_relaxed) >= max_threads.load(std::memory_order_relaxed)) {
    polling.fetch_sub(1, std::memory_order_relaxed);
    Count(counts.crowded);
    return Read(fd, buffer, size, 0);
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  ssize_t got = -1;
  int error = 0;
  do {
    got = Read(fd, buffer, size, MSG_DONTWAIT);
    error = errno;
  } while (got < 0 && WouldBlock(error) && std::chrono::steady_clock::now() < deadline);
  polling.fetch_sub(1, std::memory_order_relaxed);
  if (got >= 0 || !WouldBlock(error)) {
    skips_after_miss = 1;
    if (got >= 0) Count(counts.caught);
    errno = error;
    return got;
  }
  Count(counts.slept);
  skips_left = skips_after_miss;
  skips_after_miss = std::min(skips_after_miss * 2, kMostSkips);
  return Read(fd, buffer, size, 0);
}

}  // namespace

RequestSpin RequestSpinOf(std::chrono::microseconds wait, unsigned cores) {
  if (wait.count() <= 0) return {};
  const int threads = cores > 2 ? static_cast<int>((cores - 2) / 2) : 0;
  return {std::min(wait, kMaxRequestSpin), std::max(threads, 1)};
}

RequestSpin DefaultRequestSpin(unsigned cores) {
  if (cores < 2) return {};
  return RequestSpinOf(std::chrono::microseconds(50), cores);
}

void SetRequestSpin(const RequestSpin& spin) {
  max_threads.store(spin.max_threads, std::memory_order_relaxed);
  wait_ns.store(std::chrono::nanoseconds(spin.wait).count(), std::memory_order_relaxed);
}

RequestSpin CurrentRequestSpin() {
  return {std::chrono::duration_cast<std::chrono::microseconds>(
              std::chrono::nanoseconds(wait_ns.load(std::memory_order_relaxed))),
          max_threads.load(std::memory_order_relaxed)};
}

void ArmRequestSpin(int fd) { armed_fd = fd; }

int RequestSpinPolling() { return polling.load(std::memory_order_relaxed); }

namespace {

// Takes the armed read of this thread; every other read goes straight on.
ssize_t ReadArmed(int fd, void* buffer, std::size_t size, int flags) {
  if (fd < 0 || fd != armed_fd || flags != 0) return Read(fd, buffer, size, flags);
  armed_fd = -1;
  const std::chrono::nanoseconds wait(wait_ns.load(std::memory_order_relaxed));
  if (wait.count() <= 0) return Read(fd, buffer, size, 0);
  return PollThenRead(fd, buffer, size, wait);
}

}  // namespace
}  // namespace dravel::corba

// In front of the C library's recv() for the whole process: omniORB's
// connections read with it (see the top of request_spin.h).
extern "C" ssize_t recv(int fd, void* buffer, std::size_t size, int flags) {
  return dravel::corba::ReadArmed(fd, buffer, size, flags);
}
