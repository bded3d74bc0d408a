#include "temp_dir.h"

#include <stdlib.h>

#include <stdexcept>

namespace dravel::test_support {

TempDir::TempDir(const std::string& prefix) {
  // mkdtemp makes a name no other test running at the same time gets.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace dravel::test_support
