// Runs a task on a thread of its own once a moment has come, unless the
// moment is moved or dropped before: for work that must be done when a
// client has gone quiet, without a call of its to run it on.
//
// Threads: Arm and Disarm from any thread. The task runs on the timer's
// thread with none of the timer's locks held, so it may take the locks of
// whoever arms the timer; it must itself check that its work is still due, as
// it may run just after a Disarm.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace dravel {

class DeadlineTimer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DeadlineTimer(std::function<void()> task);
  // Waits for a task that runs to finish; a moment still to come is dropped.
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  // The task runs at `when` (at once if it is past), in place of any moment
  // set before.
  void Arm(Clock::time_point when);
  void Disarm();

 private:
  void Loop();

  const std::function<void()> task_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> when_;  // Protected by mu_
  bool stopping_ = false;                  // Protected by mu_
  std::thread thread_;                     // started last, when the rest is set
};

}  // namespace dravel
