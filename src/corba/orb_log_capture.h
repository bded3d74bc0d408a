// omniORB's log while the ORB starts: kept back so that a failed start can
// name its cause in the fatal message, and passed on to standard error when
// the start succeeds.
#pragma once

#include <string>

namespace dravel::corba {

// While one lives, omniORB's log lines go to a process-wide buffer (guarded
// by its own lock) instead of standard error. Only one at a time.
class OrbLogCapture {
 public:
  OrbLogCapture();
  ~OrbLogCapture();  // omniORB logs to standard error again
  OrbLogCapture(const OrbLogCapture&) = delete;
  OrbLogCapture& operator=(const OrbLogCapture&) = delete;

  // The captured messages without omniORB's "omniORB: (n) time: " heads,
  // joined by blanks.
  std::string Messages() const;
  // Writes the captured lines as they came to standard error.
  void Forward() const;
};

}  // namespace dravel::corba
