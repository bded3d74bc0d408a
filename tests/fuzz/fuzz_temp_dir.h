// A private directory for the targets that read files: made once per process
// (in memory where /dev/shm exists, so that a write per input stays cheap),
// made the current directory, and removed when the process exits.
//
// TempDir() is "." rather than the directory's random name: a name that
// differs from run to run would reach the target's comparisons and steer the
// fuzzer differently each time, and the test command's fuzzing must repeat
// exactly. Everything else the process names must therefore be absolute.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_check.h"

namespace dravel::fuzz {

inline const std::filesystem::path& TempDir() {
  static const std::filesystem::path dir = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    static std::string made = base + "/dravel-fuzz-XXXXXX";
    if (mkdtemp(made.data()) == nullptr) Fail("temp dir", "mkdtemp failed");
    if (chdir(made.c_str()) != 0) Fail("temp dir", "chdir failed");
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::current_path("/", ignored);
      std::filesystem::remove_all(made, ignored);
    });
    return std::filesystem::path(".");
  }();
  return dir;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("temp dir", "cannot write a file");
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dravel::fuzz
