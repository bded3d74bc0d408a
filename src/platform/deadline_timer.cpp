/*
 * A single thread sleeps until the moment in when_ and then runs the task. Arm and the destructor
 * change the shared state under mu_ and wake it to look again.
 */
#include "platform/deadline_timer.h"

#include <utility>

namespace dravel {

DeadlineTimer::DeadlineTimer(std::function<void()> task) : task_(std::move(task)), thread_([this] { Loop(); }) {}

DeadlineTimer::~DeadlineTimer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void DeadlineTimer::Arm(Clock::time_point when) {
  {
    std::lock_guard lock(mu_);
    when_ = when;
  }
  changed_.notify_one();
}

void DeadlineTimer::Disarm() {
  std::lock_guard lock(mu_);
  when_.reset();
}

void DeadlineTimer::Loop() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    if (!when_) {
      changed_.wait(lock);
    } else if (Clock::now() < *when_) {
      changed_.wait_until(lock, *when_);
    } else {
      // Cleared before the lock is released, so that a moment armed while the task runs is kept.
      when_.reset();
      lock.unlock();
      task_();
      lock.lock();
    }
  }
}

}  // namespace dravel
