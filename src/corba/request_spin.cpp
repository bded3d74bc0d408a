// This file defines recv() and read() themselves: no fortified inline
// versions from the C library's headers may stand in their way.
#undef _FORTIFY_SOURCE
#include "corba/request_spin.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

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
ssize_t Receive(int fd, void* buffer, std::size_t size, int flags) {
  return ::recvfrom(fd, buffer, size, flags, nullptr, nullptr);
}

using ReadFunction = ssize_t (*)(int, void*, std::size_t);

ssize_t ReadBySyscall(int fd, void* buffer, std::size_t size) { return ::syscall(SYS_read, fd, buffer, size); }

// The read() the one below stands in front of: the C library's, or a
// sanitizer's in front of that.
ReadFunction NextRead() {
  static const ReadFunction next = [] {
    void* found = dlsym(RTLD_NEXT, "read");
    return found != nullptr ? reinterpret_cast<ReadFunction>(found) : &ReadBySyscall;
  }();
  return next;
}

void Count(std::atomic<std::uint64_t>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// What polling gave: `ended` when data, the end of the stream or an error
// came before the wait ran out (`got` and `error` are then what the attempt
// returned); otherwise the thread is to sleep in an ordinary read.
struct Polled {
  bool ended = false;
  ssize_t got = -1;
  int error = 0;
};

// The bookkeeping of an armed read around `attempt`, a read that does not
// block: the skipping, the limit of threads, the counts.
template <typename Attempt>
Polled Poll(std::chrono::nanoseconds wait, Attempt attempt) {
  Counters::RequestSpins& counts = ServerCounters().request_spins;
  if (skips_left > 0) {
    --skips_left;
    Count(counts.skipped);
    return {};
  }
  if (polling.fetch_add(1, std::memory_order_relaxed) >= max_threads.load(std::memory_order_relaxed)) {
    polling.fetch_sub(1, std::memory_order_relaxed);
    Count(counts.crowded);
    return {};
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  Polled polled;
  do {
    polled.got = attempt();
    polled.error = errno;
  } while (polled.got < 0 && WouldBlock(polled.error) && std::chrono::steady_clock::now() < deadline);
  polling.fetch_sub(1, std::memory_order_relaxed);
  polled.ended = polled.got >= 0 || !WouldBlock(polled.error);
  if (polled.ended) {
    skips_after_miss = 1;
    if (polled.got >= 0) Count(counts.caught);
    return polled;
  }
  Count(counts.slept);
  skips_left = skips_after_miss;
  skips_after_miss = std::min(skips_after_miss * 2, kMostSkips);
  return polled;
}

// Whether this read is the thread's armed one (and disarms it), and the wait.
bool TakeArmed(int fd, std::chrono::nanoseconds& wait) {
  if (fd < 0 || fd != armed_fd) return false;
  armed_fd = -1;
  wait = std::chrono::nanoseconds(wait_ns.load(std::memory_order_relaxed));
  return wait.count() > 0;
}

// A plain TCP or Unix connection reads with recv(): the poll takes the
// request itself.
ssize_t ReceiveArmed(int fd, void* buffer, std::size_t size, int flags) {
  std::chrono::nanoseconds wait{};
  if (flags != 0 || !TakeArmed(fd, wait)) return Receive(fd, buffer, size, flags);
  const Polled polled = Poll(wait, [&] { return Receive(fd, buffer, size, MSG_DONTWAIT); });
  if (!polled.ended) return Receive(fd, buffer, size, 0);
  errno = polled.error;
  return polled.got;
}

// A TLS connection reads with read() under OpenSSL: the poll only looks
// (a byte, peeked), and OpenSSL's read then takes what came.
ssize_t ReadArmed(int fd, void* buffer, std::size_t size) {
  std::chrono::nanoseconds wait{};
  if (TakeArmed(fd, wait)) {
    char byte;
    const int saved = errno;
    Poll(wait, [&] { return Receive(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT); });
    errno = saved;
  }
  return NextRead()(fd, buffer, size);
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

}  // namespace dravel::corba

// In front of the C library's recv() and read() for the whole process:
// omniORB's connections read with them (see the top of request_spin.h).
extern "C" ssize_t recv(int fd, void* buffer, std::size_t size, int flags) {
  return dravel::corba::ReceiveArmed(fd, buffer, size, flags);
}

extern "C" ssize_t read(int fd, void* buffer, std::size_t size) { return dravel::corba::ReadArmed(fd, buffer, size); }
