// Waiting for a connection's next request by polling before sleeping.
//
// omniORB serves each connection on a thread of its own: the thread writes a
// call's reply and then blocks in recv() until the client's next request
// comes. A client that sends its next call at once (a form loading its
// datasets, a balancer's health check, a program on the same host) then
// finds the thread asleep, and waking it costs about as much as the call's
// own work. A thread that polls the connection for a few microseconds before
// it sleeps finds such a request while still running.
//
// The wait is armed by the thread that ran the call, for that call's socket
// alone and for one read: the read that takes the next request. A thread
// whose wait ran out skips its next waits (1, 2, 4 ... up to 64), so a client
// that always thinks longer than the wait costs next to nothing; a request
// caught ends the skipping. At most `max_threads` threads poll at once, so
// the pollers leave cores to the clients and the databases.
//
// The wait is process-wide (SetRequestSpin, once at start-up). omniORB offers
// no hook between writing a reply and reading the next request, so this file
// puts a recv() and a read() of its own in front of the C library's: every
// read but the armed one goes straight through. A TCP or Unix connection
// reads with recv(), and its armed read polls for the request itself; a TLS
// connection reads with read() under OpenSSL, and its armed read peeks for a
// byte of the request before OpenSSL reads it.
#pragma once

#include <chrono>
#include <cstdint>

namespace dravel::corba {

struct RequestSpin {
  std::chrono::microseconds wait{0};  // how long a read polls before it sleeps; 0: never
  int max_threads = 0;                // threads that may poll at the same time
};

// The longest wait an operator may set.
inline constexpr std::chrono::microseconds kMaxRequestSpin{10000};

// The wait of a machine with `cores` cores: 50 µs for (cores - 2) / 2
// threads, at least one; none on a single core, where the client cannot run
// while its server thread polls. `wait` given: that wait, for as many threads.
RequestSpin DefaultRequestSpin(unsigned cores);
RequestSpin RequestSpinOf(std::chrono::microseconds wait, unsigned cores);

// One process-wide value, in atomics: set before the ORB serves.
void SetRequestSpin(const RequestSpin& spin);
RequestSpin CurrentRequestSpin();

// The thread that ran a call on socket `fd` arms its next read of `fd`
// (fd < 0 disarms). Any read of another socket, or with flags, leaves it armed
// but does not wait; the armed read disarms it.
void ArmRequestSpin(int fd);

// How the armed reads ended is counted in ServerCounters().request_spins.

// Threads polling right now.
int RequestSpinPolling();

}  // namespace dravel::corba
