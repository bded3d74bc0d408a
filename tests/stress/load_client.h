// One client of the load run: a server object of its own, worked with random
// steps until a deadline, every call counted and every answer checked.
//
// Steps: fetch in small packets (a query may stay half-read across other
// steps, and is later read to its end or reset); edit the client's own rows
// (through a provider whose text is replaced by a select of them, first
// checking that they hold what the client last wrote); edit a shared row
// (conflicts with other clients expected); replace a query text and fetch it;
// announce a workstation; list the providers; and, for the archiver only,
// archive and restore in turn.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <random>
#include <string>

#include "load_plan.h"
#include "server_harness.h"
#include "stress_options.h"
#include "worker_report.h"

namespace dravel::stress {

class LoadClient {
 public:
  // `client` is used by this object only, from one thread.
  LoadClient(const WorkerOptions& options, test_support::Client& client);
  LoadClient(const LoadClient&) = delete;
  LoadClient& operator=(const LoadClient&) = delete;

  // Runs steps until `deadline`. Failures are counted, not thrown.
  void Run(std::chrono::steady_clock::time_point deadline);
  const WorkerReport& report() const { return report_; }

 private:
  // Where a query read in packets stands.
  struct PacketRead {
    bool open = false;  // the server holds it open at the next row
    long rows = 0;      // rows delivered since it was opened
  };

  void FetchStep();
  void FinishRead(std::size_t source);
  void EditOwnRows();
  void EditSharedRow();
  void ReplaceQueryText();
  void AnnounceWorkstation();
  void ArchiveOrRestore();
  void ListProviders();

  // Runs `call`, counting it as a call of `kind`; a failed call (or an answer
  // that cannot be read) is counted as an error of that kind. Whether it
  // succeeded.
  template <typename Call>
  bool Counted(const char* kind, Call call);
  std::string NewValue(char tag);
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  const WorkerOptions& options_;
  test_support::Client& client_;
  std::mt19937 random_;
  WorkerReport report_;
  std::array<PacketRead, kPacketSources.size()> reads_;
  std::map<int, std::string> own_values_;  // own row key -> the value last written (or the first one)
  long sequence_ = 0;                      // makes every written value and address unique
  std::chrono::steady_clock::time_point next_archive_;
  std::size_t archive_turn_ = 0;
};

}  // namespace dravel::stress
