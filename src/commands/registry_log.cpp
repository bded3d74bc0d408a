#include "commands/registry_log.h"

#include "commands/directory_settings.h"

namespace dravel {
namespace {
std::mutex listener_lock;
LogChangedListener listener;
}  // namespace

std::mutex& RegistryLogLock() {
  static std::mutex lock;
  return lock;
}

std::string RegistryPath() { return GetDirectorySettings().work_dir + "\\Registr.txt"; }
std::string LogPath() { return GetDirectorySettings().work_dir + "\\List.txt"; }

void SetLogChangedListener(LogChangedListener l) {
  std::lock_guard g(listener_lock);
  listener = std::move(l);
}

void RaiseLogChanged(const std::string& log_text) {
  LogChangedListener copy;
  {
    std::lock_guard g(listener_lock);
    copy = listener;
  }
  if (copy) copy(log_text);
}

}  // namespace dravel
