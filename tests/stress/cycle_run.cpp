#include "cycle_run.h"

#include <atomic>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "client_orb.h"
#include "corba/iiop_address.h"
#include "giop_cycle.h"
#include "process_figures.h"
#include "server_harness.h"
#include "server_status.h"
#include "stress_report.h"

namespace dravel::stress {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// ThreadSanitizer's shadow memory follows every page the server ever
// touched, so resident memory says nothing about leaks there.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

constexpr long kMinWarmupCycles = 250;
// Time for the server to let go of what ended connections held (their
// threads end, their descriptors close) before it is measured.
constexpr std::chrono::milliseconds kSettleTime(500);

// Settings that let memory the server gives back show as given back, so that
// resident memory tells leaks from the allocator's keeping.
// AddressSanitizer keeps freed memory in quarantine (256 MB by default)
// before using it again: the server's resident memory grows with every
// allocation until the quarantine is full. A small quarantine is asked for.
// glibc's malloc gives threads that allocate at once arenas of their own, and
// the server's connection threads come and go with the cycles; fast bins and
// per-thread caches keep freed chunks from joining their neighbours. Memory
// freed into them stays resident: without these settings RSS grew by 4 to 25
// MB over 10,000 cycles while the memory in use stayed near 2 MB
// (malloc_stats). One arena, no fast bins and no thread caches make that
// mostly 1 to 8 MB (once 21 MB in 15 runs).
std::vector<std::pair<std::string, std::string>> ServerEnvironment() {
  const auto appended = [](const char* name, const std::string& more) {
    const char* given = std::getenv(name);
    const std::string value = given ? given : "";
    return std::make_pair(std::string(name), value.empty() ? more : value + ":" + more);
  };
  if (kAddressSanitizer) return {appended("ASAN_OPTIONS", "quarantine_size_mb=1:thread_local_quarantine_size_kb=16")};
  if (kThreadSanitizer) return {};
  return {appended("GLIBC_TUNABLES", "glibc.malloc.arena_max=1:glibc.malloc.mxfast=0:glibc.malloc.tcache_count=0")};
}

// The growth of resident memory allowed when the command line names none:
// over 10,000 cycles it grew by about 5 MB under AddressSanitizer and by up to
// 21 MB with glibc as set above. Either limit is far below what a leaked
// server object per cycle would cost.
double DefaultRssLimitMb() { return kAddressSanitizer ? 8 : 32; }

FactoryAddress FactoryOf(const test_support::ServerProcess& server) {
  CORBA::Object_var object = test_support::ClientOrb()->string_to_object(server.ior().c_str());
  const std::optional<corba::IiopAddress> address = corba::FirstIiopAddress(object);
  if (!address) throw std::runtime_error("the server's IOR has no IIOP profile");
  return FactoryAddress{address->host, address->port, address->object_key};
}

// Runs `count` cycles over `threads` connections at once; the number that
// failed, and the first failure's text in `first_failure`.
long RunCycles(const FactoryAddress& factory, long count, int threads, std::string& first_failure) {
  std::atomic<long> next{0}, failed{0};
  std::mutex failure_lock;
  {
    std::vector<std::jthread> runners;
    for (int t = 0; t < threads; ++t) {
      runners.emplace_back([&] {
        while (next.fetch_add(1) < count) {
          try {
            RunObjectCycle(factory);
          } catch (const std::exception& failure) {
            if (failed.fetch_add(1) == 0) {
              std::lock_guard hold(failure_lock);
              first_failure = failure.what();
            }
          }
        }
      });
    }
  }
  return failed.load();
}

// The server's figures once its objects are gone and it has settled;
// descriptors are waited for until they are down to `fds_at_most`.
ProcessFigures SettledFigures(const test_support::ServerProcess& server, long fds_at_most, Faults& faults) {
  const int count = test_support::WaitForClientCount(server, 0);
  if (count != 0) faults.Add("ClientCount is " + std::to_string(count) + " after all cycles' connections have closed");
  std::this_thread::sleep_for(kSettleTime);
  ProcessFigures figures = ReadProcessFigures(server.pid());
  test_support::WaitUntil(
      [&] {
        figures = ReadProcessFigures(server.pid());
        return figures.fds <= fds_at_most;
      },
      std::chrono::milliseconds(10000));
  return figures;
}

// The cycles and the checks after the server's start; exceptions are the caller's.
bool DriveAndCheck(const StressOptions& options, long warmup, test_support::ServerProcess& server, Faults& faults,
                   std::ostream& out) {
  const bool check_rss = options.check_rss && !kThreadSanitizer;
  const FactoryAddress factory = FactoryOf(server);

  std::string failure;
  long failed = RunCycles(factory, warmup, options.cycle_threads, failure);
  const ProcessFigures before = SettledFigures(server, std::numeric_limits<long>::max(), faults);

  const auto start = std::chrono::steady_clock::now();
  failed += RunCycles(factory, options.cycles, options.cycle_threads, failure);
  const double duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const ProcessFigures after = SettledFigures(server, before.fds, faults);

  if (failed > 0) faults.Add(std::to_string(failed) + " cycles failed, the first: " + failure);
  if (after.fds > before.fds) {
    faults.Add("the server holds " + std::to_string(after.fds - before.fds) + " more descriptors than after the warm-up");
  }
  const double rss_limit_mb = options.rss_limit_mb >= 0 ? options.rss_limit_mb : DefaultRssLimitMb();
  const double rss_growth_mb = (after.rss_kb - before.rss_kb) / 1024.0;
  if (check_rss && rss_growth_mb > rss_limit_mb) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << "the server's resident memory grew by " << rss_growth_mb
         << " MB (limit " << rss_limit_mb << " MB): " << DescribeGrowth(before, after);
    faults.Add(text.str());
  }
  const std::string server_output = server.Stderr();
  const int exit_code = server.Stop();
  if (exit_code != 0) faults.Add("the server ended with exit code " + std::to_string(exit_code));

  out << std::fixed << std::setprecision(1);
  out << "  duration:   " << duration << " s, " << options.cycles / duration << " cycles/s; " << failed << " failed\n";
  out << "  after warm-up: " << Describe(before) << "\n";
  out << "  at the end:    " << Describe(after) << "\n";
  out << "  growth:     RSS " << rss_growth_mb << " MB (" << (check_rss ? "limit " : "not checked; limit ")
      << rss_limit_mb << " MB), fds " << after.fds - before.fds << ", threads " << after.threads - before.threads
      << "\n";
  out << "  server exit code " << exit_code << "\n";
  if (!faults.empty()) PrintServerOutput(out, server_output);
  return faults.Print(out, "cycle run");
}

}  // namespace

bool RunCycleCheck(const StressOptions& options, std::ostream& out) {
  const long warmup = options.warmup_cycles > 0 ? options.warmup_cycles : std::max(kMinWarmupCycles, options.cycles / 10);
  out << "cycle run: " << options.cycles << " create/destroy cycles (after " << warmup << " for warm-up) over "
      << options.cycle_threads << " connections at a time\n"
      << std::flush;
  Faults faults;
  test_support::WorkDir dir(options.b0_rows);
  test_support::ServerOptions server_options;
  server_options.env = ServerEnvironment();
  test_support::ServerProcess server(dir, server_options);
  try {
    return DriveAndCheck(options, warmup, server, faults, out);
  } catch (const std::exception& failure) {
    return AbandonRun(out, "cycle run", faults, server, failure.what());
  }
}

}  // namespace dravel::stress
