/*
 * Guards one process-wide settings object with a mutex and hands out copies, so callers hold no
 * reference into it.
 */
#include "commands/directory_settings.h"

#include <mutex>

namespace dravel {
namespace {
std::mutex settings_lock;
DirectorySettings settings;
}  // namespace

void SetDirectorySettings(DirectorySettings s) {
  std::lock_guard g(settings_lock);
  settings = std::move(s);
}

DirectorySettings GetDirectorySettings() {
  std::lock_guard g(settings_lock);
  return settings;
}

}  // namespace dravel
