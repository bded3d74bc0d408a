// dravel-demo: builds a working directory for the server with sample data.
//
//   dravel-demo [--b0-rows N] DIR
//   dravel-demo --empty DIR
//
// See demo_builder.h for what DIR receives. --b0-rows sets the number of
// rows of B0 (default 60), for benchmarks. --empty makes what is missing of a
// working directory without rows instead (empty_builder.h): the package's
// installation runs it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo_builder.h"
#include "empty_builder.h"
#include "platform/cp1251.h"

namespace {

constexpr char kUsage[] = "usage: dravel-demo [--b0-rows N] DIR\n       dravel-demo --empty DIR\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\n"
      "Makes DIR a working directory for the Dravel5 server: dir.txt, engine.conf,\n"
      "Registr.txt, List.txt and the databases DB/ and DBU/ with archive folder 1\n"
      "of each. The tables hold sample data; databases already in DIR are replaced.\n"
      "\n"
      "Options:\n"
      "  --b0-rows N   N rows of sample data in B0 (default 60)\n"
      "  --empty       make only what is missing in DIR, every table without rows;\n"
      "                existing files and databases stay as they are\n"
      "  -h, --help    print this text and exit\n",
      stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int b0_rows = 60;
  bool rows_given = false;
  bool empty = false;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--b0-rows" && i + 1 < argc) {
      b0_rows = std::atoi(argv[++i]);
      rows_given = true;
      if (b0_rows < 1) return Usage();
    } else if (arg == "--help" || arg == "-h") {
      return Help();
    } else if (arg == "--empty") {
      empty = true;
    } else if (target.empty() && arg.rfind("--", 0) != 0) {
      target = arg;
    } else {
      return Usage();
    }
  }
  if (target.empty() || (empty && rows_given)) return Usage();
  try {
    if (empty) {
      dravel::demo::BuildEmpty(target);
      std::printf("dravel-demo: %s ready (no rows)\n", target.c_str());
      return 0;
    }
    auto started = std::chrono::steady_clock::now();
    dravel::demo::BuildDemo(target, b0_rows);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("dravel-demo: %s ready (B0: %d rows) in %.1f s\n", target.c_str(), b0_rows, seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dravel-demo: %s\n", dravel::Cp1251ToUtf8(e.what()).c_str());
    return 1;
  }
}
