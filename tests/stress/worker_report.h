// What one load client did, as it reports it to the coordinator at its end:
// its calls, failures and conflicts by kind, every edit the server took, every
// edit it refused as changed by another user, and every workstation check.
//
// The report travels as text lines over the worker's standard output:
//   call KIND N | error KIND N | conflict KIND N | time KIND TOTAL_US MAX_US | note KIND TEXT...
//   edit TABLE KEY OLD NEW | refused TABLE KEY OLD NEW | check CODE ADDRESS
//   end
// KIND is one word; OLD, NEW and ADDRESS are hex words (client_line.h), so
// any bytes fit. "end" marks a complete report.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dravel::stress {

// Kinds of calls (and of their failures), one word each.
namespace kind {
inline constexpr char kFetch[] = "fetch";               // AS_GetRecords: packets, rests, resets
inline constexpr char kApplyOwn[] = "apply-own";        // AS_ApplyUpdates on a client's own rows
inline constexpr char kApplyShared[] = "apply-shared";  // AS_ApplyUpdates on the shared rows
inline constexpr char kSql[] = "sql-text";              // AS_DataRequest with a query text
inline constexpr char kCheck[] = "ws-check";            // AS_DataRequest announcing a workstation
inline constexpr char kArchive[] = "archive";           // AS_DataRequest "+N"
inline constexpr char kRestore[] = "restore";           // AS_DataRequest "-N"
inline constexpr char kNames[] = "names";               // AS_GetProviderNames
// Failures found in answers rather than in calls.
inline constexpr char kRowCount[] = "row-count";        // a fetch gave another number of rows
inline constexpr char kStaleRead[] = "stale-read";      // a client's own rows did not hold its last edit
inline constexpr char kAnswer[] = "answer";             // an answer of the wrong form
inline constexpr char kEditError[] = "edit-error";      // an edit refused other than as a conflict
}  // namespace kind

// One change of one row's value: the value the client read and the one it
// wrote (Windows-1251 bytes).
struct Edit {
  std::string table;
  int key = 0;
  std::string old_value;
  std::string new_value;
};

// How long the calls of one kind took, in microseconds.
struct CallTimes {
  long total_us = 0;
  long max_us = 0;
};

// One workstation announcement that succeeded.
struct Check {
  std::string code;     // "702467" or "161226"
  std::string address;  // as sent
};

struct WorkerReport {
  std::map<std::string, long> calls, errors, conflicts;
  std::map<std::string, CallTimes> times;                 // of the calls counted in `calls`
  std::map<std::string, std::vector<std::string>> notes;  // the first failures' descriptions
  std::vector<Edit> edits;                                // taken by the server
  std::vector<Edit> refused;                              // refused as changed by another user
  std::vector<Check> checks;
  bool complete = false;  // the report ended with "end"

  // Records how long one call of `kind` took.
  void Time(const std::string& kind, long us);
  // Records a failure of `kind` and keeps its description while few are kept.
  void Fail(const std::string& kind, const std::string& what);
  // Adds another report's figures and records to this one.
  void Merge(const WorkerReport& other);
  long TotalCalls() const;
  long TotalErrors() const;
};

// The report as text lines, "end" last.
std::string FormatReport(const WorkerReport& report);
// Reads a report back. Lines it does not know are ignored; `complete` says
// whether "end" came.
WorkerReport ParseReport(const std::string& text);

}  // namespace dravel::stress
