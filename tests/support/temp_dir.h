// A temporary directory of the test's own, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

namespace dravel::test_support {

class TempDir {
 public:
  // Makes a fresh directory under the system's temporary directory; its name
  // begins with `prefix`. Throws std::runtime_error when it cannot.
  explicit TempDir(const std::string& prefix = "dravel-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path text of `name` inside the directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace dravel::test_support
