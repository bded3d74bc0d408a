// A demo working directory for the benchmarks that run the engine in
// process. DRAVEL_BENCH_DEMO names one to use as it is (bench/run.sh passes
// the one it made); otherwise one is built in a temporary directory at first
// use, with DRAVEL_BENCH_ROWS rows of B0 (default `default_rows`), and
// removed at exit.
#pragma once

#include <filesystem>

namespace dravel::bench {

const std::filesystem::path& DemoDir(int default_rows);

}  // namespace dravel::bench
