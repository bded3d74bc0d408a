/*
 * Keeps one process-wide count and one replaceable listener, each behind its own mutex. Callers
 * change the count first and pass the returned value to ShowClientCount, so two threads may report
 * their values out of order.
 */
#include "remote/client_count.h"

#include <mutex>

namespace dravel {
namespace {

std::mutex client_count_lock;  // ClientCountLock
std::int32_t client_count = 0;

std::mutex listener_lock;
ClientCountListener listener;

}  // namespace

std::int32_t IncClientCount() {
  std::lock_guard g(client_count_lock);
  if (client_count < INT32_MAX) ++client_count;
  return client_count;
}

std::int32_t DecClientCount() {
  std::lock_guard g(client_count_lock);
  client_count = client_count > 0 ? client_count - 1 : 0;
  return client_count;
}

std::int32_t ResetClientCount() {
  std::lock_guard g(client_count_lock);
  client_count = 0;
  return client_count;
}

std::int32_t CurrentClientCount() {
  std::lock_guard g(client_count_lock);
  return client_count;
}

void SetClientCountListener(ClientCountListener l) {
  std::lock_guard g(listener_lock);
  listener = std::move(l);
}

void ShowClientCount(std::int32_t count, ClientCountChange change) {
  ClientCountListener copy;
  {
    std::lock_guard g(listener_lock);
    // Calling a copy leaves the lock free, so a listener may itself call SetClientCountListener
    // without deadlock.
    copy = listener;
  }
  if (copy) copy(count, change);
}

}  // namespace dravel
