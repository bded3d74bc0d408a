/*
 * Gives the process a runtime directory of its own for the object's lifetime; a non-empty path_
 * marks that the directory was made here and is the destructor's to remove.
 */
#include "host/runtime_dir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace dravel {

PrivateRuntimeDir::PrivateRuntimeDir() {
  const char* given = std::getenv("XDG_RUNTIME_DIR");
  if (given != nullptr && *given != '\0') return;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/dravel5-runtime-XXXXXX";
  // mkdtemp makes the directory with mode 0700, owned by this user.
  if (mkdtemp(pattern.data()) == nullptr) return;
  // Without the variable nobody would find the directory, so it goes again; path_ stays empty,
  // which leaves the destructor nothing to do.
  if (setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1) != 0) {
    std::error_code ignored;
    std::filesystem::remove(pattern, ignored);
    return;
  }
  path_ = pattern;
}

PrivateRuntimeDir::~PrivateRuntimeDir() {
  if (path_.empty()) return;
  std::error_code ignored;  // leaving anyway
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace dravel
