/*
 * Formats the results of a run as text: the verdict with its faults, counts and latencies by kind,
 * and the end of the server's output. AbandonRun joins these for a run that cannot go on: it notes
 * the reason, stops the server, prints its output and then the verdict.
 */
#include "stress_report.h"

#include <iomanip>

#include "platform/text_lines.h"

namespace dravel::stress {

namespace {

constexpr std::size_t kServerOutputLines = 80;

}  // namespace

bool Faults::Print(std::ostream& out, const std::string& run) const {
  if (faults_.empty()) {
    out << run << ": PASSED\n" << std::flush;
    return true;
  }
  out << run << ": FAILED\n";
  for (const std::string& fault : faults_) out << "  - " << fault << "\n";
  out << std::flush;
  return false;
}

void PrintCounts(std::ostream& out, const std::string& label, const std::map<std::string, long>& counts) {
  // setw applies to one item only, so label and colon are joined first. A label too long for the
  // column is printed whole.
  out << "  " << std::left << std::setw(11) << (label + ":") << std::right;
  if (counts.empty()) out << " none";
  const char* separator = " ";
  for (const auto& [kind, count] : counts) {
    out << separator << kind << " " << count;
    separator = ", ";
  }
  out << "\n";
}

void PrintLatencies(std::ostream& out, const std::map<std::string, long>& calls,
                    const std::map<std::string, CallTimes>& times) {
  out << "  latency:    (mean/max ms)";
  const char* separator = " ";
  for (const auto& [kind, t] : times) {
    const auto count = calls.find(kind);
    // A kind without a call count is divided by 1, which avoids a division by zero. 3 calls taking
    // 6000 us together print a mean of 2.0 ms.
    const long n = count == calls.end() || count->second == 0 ? 1 : count->second;
    out << separator << kind << " " << std::fixed << std::setprecision(1) << t.total_us / 1000.0 / n << "/"
        << t.max_us / 1000.0;
    separator = ", ";
  }
  out << "\n";
}

void PrintServerOutput(std::ostream& out, const std::string& output) {
  const TextLines lines = SplitLines(output);
  // With 100 lines this is 20, so the last 80 are printed; with 80 or fewer it is 0 and the
  // heading does not say "last lines".
  const std::size_t first = lines.size() > kServerOutputLines ? lines.size() - kServerOutputLines : 0;
  out << "--- the server's output" << (first > 0 ? " (last lines)" : "") << " ---\n";
  for (std::size_t i = first; i < lines.size(); ++i) out << lines[i] << "\n";
  out << "--- end of the server's output ---\n";
}

bool AbandonRun(std::ostream& out, const std::string& run, Faults& faults, test_support::ServerProcess& server,
                const std::string& why) {
  faults.Add(why);
  // Taken before Stop, so the text printed below is what had been captured up to this point.
  const std::string output = server.Stderr();
  const int exit_code = server.Stop();
  if (exit_code != 0) {
    // An exit code of -1 from Stop is reported as a server that had to be killed; other nonzero
    // codes are shown as they are.
    faults.Add(exit_code == -1 ? std::string("the server did not end on SIGTERM and was killed")
                               : "the server ended with exit code " + std::to_string(exit_code));
  }
  PrintServerOutput(out, output);
  return faults.Print(out, run);
}

}  // namespace dravel::stress
