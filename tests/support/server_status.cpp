/*
 * Learns the server's client count by signalling it and reading its captured output. A question
 * counts the complete status lines, sends SIGUSR1, then polls the output until that number grows
 * and returns the last value. The waiting form repeats such questions until the wanted count shows
 * up.
 */
#include "server_status.h"

#include <signal.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace dravel::test_support {

namespace {

constexpr char kStatusPrefix[] = "Dravel5: ClientCount = ";

// The whole status lines in the server's output so far, and the value of the
// last; a line still being written does not count yet.
struct StatusLines {
  long count = 0;
  int last = -1;
};

StatusLines ReadStatusLines(const std::string& output) {
  StatusLines lines;
  std::size_t start = 0;
  // Only text ended by a newline is looked at, so a number cut off halfway is never parsed.
  // "Dravel5: ClientCount = 12" and its newline add one to count and set last to 12.
  for (std::size_t end = output.find('\n'); end != std::string::npos; start = end + 1, end = output.find('\n', start)) {
    if (output.compare(start, sizeof kStatusPrefix - 1, kStatusPrefix) != 0) continue;
    ++lines.count;
    lines.last = std::stoi(output.substr(start + sizeof kStatusPrefix - 1, end - start - (sizeof kStatusPrefix - 1)));
  }
  return lines;
}

}  // namespace

int AskClientCount(const ServerProcess& server, std::chrono::milliseconds patience) {
  // Counted before the signal: counted after it, a quick answer could already be included and the
  // wait would miss it.
  const long before = ReadStatusLines(server.Stderr()).count;
  if (kill(server.pid(), SIGUSR1) != 0) throw std::runtime_error("the server is gone");
  StatusLines now;
  const bool answered = WaitUntil([&] { return (now = ReadStatusLines(server.Stderr())).count > before; }, patience);
  if (!answered) {
    throw std::runtime_error(server.running() ? "the server wrote no status line within " +
                                                    std::to_string(patience.count() / 1000) + " s of SIGUSR1"
                                              : std::string("the server has ended"));
  }
  return now.last;
}

int WaitForClientCount(const ServerProcess& server, int expected, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int count = AskClientCount(server);
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    count = AskClientCount(server);
  }
  return count;
}

}  // namespace dravel::test_support
