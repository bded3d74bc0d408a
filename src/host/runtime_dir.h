// The user's runtime directory (XDG_RUNTIME_DIR), which Qt looks for at
// start. A server started by a service manager or over su often has none;
// Qt would then warn and make /tmp/runtime-USER, a name anyone can guess.
#pragma once

#include <filesystem>

namespace dravel {

// When XDG_RUNTIME_DIR is unset or empty, makes a private directory (mode
// 0700, owned by this user, a name nobody can guess, under $TMPDIR or /tmp),
// sets the variable to it and removes it with everything in it at the end.
// Otherwise does nothing. Create it before QApplication.
class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir();
  ~PrivateRuntimeDir();
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

  // The directory made; empty when the environment named one already, or
  // none could be made (Qt then warns and falls back as it would anyway).
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace dravel
