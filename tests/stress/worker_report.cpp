/*
 * Adds up the figures of load clients in memory, turns them into tagged text lines and reads such
 * lines back. FormatReport() and ParseReport() mirror each other, so a tag or the order of words
 * changed in one must change in the other too. Reading splits at white space: edit values and
 * addresses therefore travel as hex words, while kinds, tables and check codes go out as they are
 * and must each be one word. Merge() then joins several reports into one.
 */
#include "worker_report.h"

#include <algorithm>
#include <numeric>
#include <sstream>

#include "client_line.h"

namespace dravel::stress {

namespace {

using test_support::DecodeWord;
using test_support::EncodeWord;

// Fail() and Merge() both keep to this limit; ParseReport() takes every note it is given.
constexpr std::size_t kNotesPerKind = 3;

// The start value 0L makes the sum a long; with a plain 0 it would be carried as an int.
long Sum(const std::map<std::string, long>& counts) {
  return std::accumulate(counts.begin(), counts.end(), 0L, [](long sum, const auto& entry) { return sum + entry.second; });
}

void AddCounts(std::map<std::string, long>& to, const std::map<std::string, long>& from) {
  // A kind that `to` does not have yet starts at zero.
  for (const auto& [kind, count] : from) to[kind] += count;
}

void FormatCounts(std::ostringstream& out, const char* tag, const std::map<std::string, long>& counts) {
  for (const auto& [kind, count] : counts) out << tag << ' ' << kind << ' ' << count << '\n';
}

void FormatEdits(std::ostringstream& out, const char* tag, const std::vector<Edit>& edits) {
  for (const Edit& edit : edits) {
    out << tag << ' ' << edit.table << ' ' << edit.key << ' ' << EncodeWord(edit.old_value) << ' '
        << EncodeWord(edit.new_value) << '\n';
  }
}

// The line's words after the tag; a bad hex word reads as what it decodes to.
Edit ReadEdit(std::istringstream& in) {
  Edit edit;
  std::string old_word, new_word;
  in >> edit.table >> edit.key >> old_word >> new_word;
  // A word missing at the end of the line stays empty and decodes to an empty value; "x4142"
  // decodes to "AB".
  edit.old_value = DecodeWord(old_word);
  edit.new_value = DecodeWord(new_word);
  return edit;
}

}  // namespace

void WorkerReport::Time(const std::string& kind, long us) {
  // A new kind starts with both figures at zero. The call itself is not counted here, `calls` is
  // left as it is.
  CallTimes& t = times[kind];
  t.total_us += us;
  t.max_us = std::max(t.max_us, us);
}

void WorkerReport::Fail(const std::string& kind, const std::string& what) {
  ++errors[kind];
  std::vector<std::string>& kept = notes[kind];
  // The failure is counted even when its text is dropped: five failures of one kind give a count
  // of 5 and three notes.
  if (kept.size() < kNotesPerKind) kept.push_back(what);
}

void WorkerReport::Merge(const WorkerReport& other) {
  AddCounts(calls, other.calls);
  AddCounts(errors, other.errors);
  AddCounts(conflicts, other.conflicts);
  for (const auto& [kind, t] : other.times) {
    // Totals add up but the longest call does not: 100/40 and 50/30 become 150/40.
    times[kind].total_us += t.total_us;
    times[kind].max_us = std::max(times[kind].max_us, t.max_us);
  }
  for (const auto& [kind, texts] : other.notes) {
    std::vector<std::string>& kept = notes[kind];
    for (const std::string& text : texts) {
      // Notes already here go first, so later reports only fill the places left.
      if (kept.size() < kNotesPerKind) kept.push_back(text);
    }
  }
  // Edits are appended without looking for duplicates, and `complete` is left as it was.
  edits.insert(edits.end(), other.edits.begin(), other.edits.end());
  refused.insert(refused.end(), other.refused.begin(), other.refused.end());
  checks.insert(checks.end(), other.checks.begin(), other.checks.end());
}

long WorkerReport::TotalCalls() const { return Sum(calls); }
long WorkerReport::TotalErrors() const { return Sum(errors); }

std::string FormatReport(const WorkerReport& report) {
  std::ostringstream out;
  FormatCounts(out, "call", report.calls);
  FormatCounts(out, "error", report.errors);
  FormatCounts(out, "conflict", report.conflicts);
  for (const auto& [kind, t] : report.times) out << "time " << kind << ' ' << t.total_us << ' ' << t.max_us << '\n';
  for (const auto& [kind, texts] : report.notes) {
    for (const std::string& text : texts) {
      std::string line = text;
      for (char& c : line) {
        // A line break inside a note would start a new line for ParseReport(), which could take it
        // for a record.
        if (c == '\n' || c == '\r') c = ' ';
      }
      out << "note " << kind << ' ' << line << '\n';
    }
  }
  FormatEdits(out, "edit", report.edits);
  FormatEdits(out, "refused", report.refused);
  for (const Check& check : report.checks) out << "check " << check.code << ' ' << EncodeWord(check.address) << '\n';
  out << "end\n";
  return out.str();
}

WorkerReport ParseReport(const std::string& text) {
  WorkerReport report;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Each line gets a stream of its own, so a number that cannot be read spoils only its own
    // line.
    std::istringstream in(line);
    std::string tag, kind;
    in >> tag;
    if (tag == "call" || tag == "error" || tag == "conflict") {
      long count = 0;
      in >> kind >> count;
      auto& counts = tag == "call" ? report.calls : tag == "error" ? report.errors : report.conflicts;
      // Repeated count lines of a kind add up, whereas a repeated time line replaces the one
      // before.
      counts[kind] += count;
    } else if (tag == "time") {
      CallTimes t;
      in >> kind >> t.total_us >> t.max_us;
      report.times[kind] = t;
    } else if (tag == "note") {
      in >> kind;
      std::string rest;
      // The note is the rest of the line with its inner spaces; only the white space before it is
      // skipped.
      std::getline(in >> std::ws, rest);
      report.notes[kind].push_back(rest);
    } else if (tag == "edit") {
      report.edits.push_back(ReadEdit(in));
    } else if (tag == "refused") {
      report.refused.push_back(ReadEdit(in));
    } else if (tag == "check") {
      Check check;
      std::string address_word;
      in >> check.code >> address_word;
      check.address = DecodeWord(address_word);
      report.checks.push_back(check);
    } else if (tag == "end") {
      report.complete = true;
    }
  }
  return report;
}

}  // namespace dravel::stress
