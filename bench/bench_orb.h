// What the benchmark programs share: an ORB started with this server's client
// options, object references read from a file or given as text, and a clock
// for runs that several processes start at the same instant.
#pragma once

#include <omniORB4/CORBA.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "corba/orb_args.h"

namespace dravel::bench {

class BenchOrb {
 public:
  // argv[0] and any -ORB options; the client defaults of dravel-client are
  // added (idle connections kept, 256 MB messages, Windows-1251 texts).
  explicit BenchOrb(std::vector<std::string> args);
  ~BenchOrb();  // destroys the ORB: its connections close
  BenchOrb(const BenchOrb&) = delete;
  BenchOrb& operator=(const BenchOrb&) = delete;

  CORBA::ORB_ptr orb() const { return orb_.in(); }
  // `reference` is an IOR:/corbaloc: text or the path of a file holding one.
  CORBA::Object_ptr Resolve(const std::string& reference) const;

 private:
  corba::OrbArgv args_;
  CORBA::ORB_var orb_;
};

// The text of a reference file without surrounding blanks; a reference text
// is returned as it is.
std::string ReadReference(const std::string& reference);

using Clock = std::chrono::steady_clock;

// Waits until the wall clock reaches `unix_ms` (0: returns at once). Lets
// several processes measure the same interval.
void WaitUntilUnixMs(std::int64_t unix_ms);

// Calls `call` until `seconds` have passed; returns calls per second.
template <typename Call>
double CallRate(double seconds, Call call) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::int64_t calls = 0;
  Clock::time_point now = start;
  while (now < end) {
    for (int i = 0; i < 16; ++i) call();  // the clock is read once per 16 calls
    calls += 16;
    now = Clock::now();
  }
  return static_cast<double>(calls) / std::chrono::duration<double>(now - start).count();
}

}  // namespace dravel::bench
