/*
 * Takes readings of a running server through its /proc entries and, for the client count, by
 * asking the server itself. Nothing is kept between calls, so each reading is fresh, and the
 * settling methods are loops over the single readings. To measure the peak of a load, call
 * ResetPeakResident before it and PeakResidentKb after it.
 */
#include "server_watch.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server_status.h"

namespace dravel::test_support {

int ServerWatch::ClientCount() const { return AskClientCount(server_); }

bool ServerWatch::ClientCountSettlesAt(int expected, std::chrono::milliseconds timeout) const {
  // Each look costs a status line in the server's output: look every 50 ms.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (ClientCount() != expected) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // This wait comes on top of `timeout`; the reading after it decides the result.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return ClientCount() == expected;
}

int ServerWatch::OpenFds() const {
  int count = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(server_.pid()) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++count;
  }
  // A listing that broke off midway would give too low a count, so it throws.
  if (ec) throw std::runtime_error("cannot list the server's descriptors: " + ec.message());
  return count;
}

int ServerWatch::SteadyFds() const {
  int count = OpenFds(), same = 0;
  WaitUntil(
      [&] {
        const int now = OpenFds();
        // A different count starts the run over at 0. If the patience ends first, the last count
        // is returned even though it was still moving.
        same = now == count ? same + 1 : 0;
        count = now;
        return same >= 100;  // polled every 10 ms
      },
      kProcessPatience);
  return count;
}

bool ServerWatch::OpenFdsSettleAt(int expected, std::chrono::milliseconds timeout) const {
  return WaitUntil([&] { return OpenFds() == expected; }, timeout);
}

std::chrono::milliseconds ServerWatch::CpuTime() const {
  std::ifstream in("/proc/" + std::to_string(server_.pid()) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // Fields after the command (which may hold blanks) in parentheses; utime
  // and stime are fields 14 and 15 of the line, 12 and 13 after ")".
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::chrono::milliseconds(0);
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // Skips fields 3 to 13, which leaves utime next.
  for (int i = 0; i < 11; ++i) fields >> field;
  long long utime = 0, stime = 0;
  fields >> utime >> stime;
  const long ticks = sysconf(_SC_CLK_TCK);
  // Multiplying first keeps fractions of a second: 250 ticks at 100 a second give 2500 ms.
  return std::chrono::milliseconds((utime + stime) * 1000 / ticks);
}

long ServerWatch::PeakResidentKb() const {
  std::ifstream in("/proc/" + std::to_string(server_.pid()) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  throw std::runtime_error("the server's status has no VmHWM");
}

void ServerWatch::ResetPeakResident() const {
  std::ofstream out("/proc/" + std::to_string(server_.pid()) + "/clear_refs");
  out << "5";
  // Without the flush a failed write would not show in the check below.
  out.flush();
  if (!out) throw std::runtime_error("cannot reset the server's peak resident memory");
}

}  // namespace dravel::test_support
