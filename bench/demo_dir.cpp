/*
 * Chooses one demo directory per process, either given by the environment or built on first use,
 * and deletes only a built one.
 */
#include "demo_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "demo_builder.h"

namespace dravel::bench {

const std::filesystem::path& DemoDir(int default_rows) {
  // Initialised by the first call alone, so a later call's default_rows has no effect.
  static struct Dir {
    std::filesystem::path path;
    bool built = false;
    explicit Dir(int rows) {
      if (const char* given = std::getenv("DRAVEL_BENCH_DEMO"); given != nullptr && *given != '\0') {
        path = given;
        return;
      }
      if (const char* env = std::getenv("DRAVEL_BENCH_ROWS")) rows = std::atoi(env);
      std::string pattern = (std::filesystem::temp_directory_path() / "dravel-bench-demo-XXXXXX").string();
      // mkdtemp replaces the X's in place, so pattern holds the real name only afterwards.
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern;
      built = true;
      demo::BuildDemo(path, rows);
    }
    ~Dir() {
      if (!built) return;
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } dir(default_rows);
  return dir.path;
}

}  // namespace dravel::bench
