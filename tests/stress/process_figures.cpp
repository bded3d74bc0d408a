/*
 * Reads a process's memory, descriptor and thread figures from /proc and turns them into short
 * texts. ReadProcessFigures takes one snapshot; Describe prints a single snapshot, and
 * DescribeGrowth compares two by the names of their mappings.
 */
#include "process_figures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

namespace dravel::stress {

namespace {

// The colon is part of the match, so a longer field name with the same beginning is not taken. For
// "VmRSS:  5120 kB", stol skips the blanks and stops before the unit, giving 5120.
long ProcStatusField(const std::string& status, const std::string& field) {
  std::istringstream in(status);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  throw std::runtime_error("no " + field + " in /proc status");
}

// Resident kB of each kind of mapping in /proc/PID/smaps.
std::map<std::string, long> RssByMapping(const std::filesystem::path& smaps_file) {
  // A smaps file that cannot be opened leaves this map empty; no exception is thrown.
  std::map<std::string, long> by_mapping;
  std::ifstream smaps(smaps_file);
  std::string mapping = "[anon]";
  for (std::string line; std::getline(smaps, line);) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    if (first == "Rss:") {
      long kb = 0;
      in >> kb;
      // A file or anonymous memory is often mapped in several pieces, so pieces of one name are
      // summed.
      by_mapping[mapping] += kb;
    } else if (first.find('-') != std::string::npos && first.back() != ':') {
      // A mapping's head: range, permissions, offset, device, inode, then its name if it has one.
      std::string field, name;
      // The range is already in `first`, so four fields remain before the name. The name is read
      // as the rest of the line because it may contain blanks.
      for (int i = 0; i < 4; ++i) in >> field;
      std::getline(in >> std::ws, name);
      mapping = name.empty() ? "[anon]" : name;
    }
  }
  return by_mapping;
}

}  // namespace

ProcessFigures ReadProcessFigures(pid_t pid) {
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::ifstream file(proc / "status");
  if (!file) throw std::runtime_error("process " + std::to_string(pid) + " is gone");
  const std::string status((std::istreambuf_iterator<char>(file)), {});
  ProcessFigures figures;
  figures.rss_kb = ProcStatusField(status, "VmRSS");
  figures.threads = ProcStatusField(status, "Threads");
  figures.rss_kb_by_mapping = RssByMapping(proc / "smaps");
  std::error_code error;
  // The error_code forms do not throw, so a process that ends during the listing leads to the
  // exception below and not to a count cut short.
  for (auto it = std::filesystem::directory_iterator(proc / "fd", error); !error && it != std::filesystem::directory_iterator();
       it.increment(error)) {
    ++figures.fds;
  }
  if (error) throw std::runtime_error("cannot list the descriptors of process " + std::to_string(pid));
  return figures;
}

std::string Describe(const ProcessFigures& figures) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(1) << "RSS " << figures.rss_kb / 1024.0 << " MB, " << figures.fds << " fds, " << figures.threads << " threads";
  return out.str();
}

std::string DescribeGrowth(const ProcessFigures& before, const ProcessFigures& after) {
  std::vector<std::pair<long, std::string>> growth;
  for (const auto& [mapping, kb] : after.rss_kb_by_mapping) {
    const auto was = before.rss_kb_by_mapping.find(mapping);
    // A mapping that is new in `after` counts from 0, so 2048 kB of it shows as +2.0 MB. Mappings
    // that shrank or vanished are left out.
    const long grown = kb - (was == before.rss_kb_by_mapping.end() ? 0 : was->second);
    if (grown > 0) growth.emplace_back(grown, mapping);
  }
  // Sorting through reverse iterators puts the largest growth first; equal growth is ordered by
  // name, backwards.
  std::sort(growth.rbegin(), growth.rend());
  std::ostringstream out;
  out << std::fixed << std::setprecision(1);
  for (std::size_t i = 0; i < growth.size() && i < 4; ++i) {
    out << (i > 0 ? ", " : "") << growth[i].second << " +" << growth[i].first / 1024.0 << " MB";
  }
  return out.str();
}

}  // namespace dravel::stress
