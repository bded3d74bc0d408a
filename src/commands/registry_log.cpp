#include "commands/registry_log.h"

#include "commands/directory_settings.h"
#include "platform/errors.h"

namespace dravel {
namespace {
std::mutex listener_lock;
LogChangedListener listener;
}  // namespace

std::mutex& RegistryLogLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// Clients are served from the moment the ORB starts, a little before the
// console's creation handler sets WorkDir: until then the two files have no
// folder, and "\Registr.txt" would name one at the root of the file system.
std::string WorkDirFile(const char* name) {
  const std::string work_dir = GetDirectorySettings().work_dir;
  if (work_dir.empty()) throw FileError(FormatMessage("Cannot open file %s", name));
  return work_dir + "\\" + name;
}

}  // namespace

std::string RegistryPath() { return WorkDirFile("Registr.txt"); }
std::string LogPath() { return WorkDirFile("List.txt"); }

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
