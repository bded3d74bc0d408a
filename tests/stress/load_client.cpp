/*
 * Picks weighted random steps until the deadline and sends each server call through one wrapper
 * that counts and times it and turns an exception into a report entry, so the run goes on after a
 * failure. Two things carry over between steps: how far each packet query has been read, and the
 * value each own row last got, against which later reads are checked. Edits go into the report as
 * taken or refused, for the chain check made after the run.
 */
#include "load_client.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/cp1251.h"

namespace dravel::stress {

namespace {

using test_support::Applied;
using test_support::CallFailed;
using test_support::DeltaOf;
using test_support::Fetched;
using test_support::ModifyOf;

// An edit error with exactly this text counts as a conflict between clients; any other text counts
// as an error.
constexpr char kConflictMessage[] = "Record changed by another user";
constexpr int kResetOption = 2;
constexpr std::size_t kProviderCount = 32;

// Relative weights of the steps.
struct StepWeights {
  // They add up to 100, so each is also a percentage. Run computes the sum itself, so one weight
  // can change alone.
  int fetch = 30, own = 18, shared = 22, sql = 14, check = 12, names = 4;
};

// The cast drops any fraction of a double. A null or any other kind throws, which the edit steps
// report as a bad answer.
int IntOf(const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::kSmallInt: return value.small_int();
    case Variant::Kind::kInteger: return value.integer();
    case Variant::Kind::kDouble: return static_cast<int>(value.dbl());
    default: throw std::runtime_error(std::string("a key of kind ") + KindName(value.kind()));
  }
}

std::string TextOf(const Variant& value) {
  if (value.kind() == Variant::Kind::kString) return value.string();
  throw std::runtime_error(std::string("a text of kind ") + KindName(value.kind()));
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

}  // namespace

// Both arguments are kept as references and must outlive this object. The seed formula gives each
// client its own repeatable sequence of steps: with seed 1, client 0 starts from 7919 and client 3
// from 7922.
LoadClient::LoadClient(const WorkerOptions& options, test_support::Client& client)
    : options_(options), client_(client), random_(options.seed * 7919u + static_cast<unsigned>(options.index)) {
  // Starting from the prepared values lets even the first read of the own rows be checked.
  for (int k = 0; k < options_.own_rows; ++k) {
    const int key = FirstOwnRow(options_.index, options_.own_rows) + k;
    own_values_[key] = InitialValue(key);
  }
}

// The call is counted before it runs, so failed calls are part of the total. An exception that is
// not derived from std::exception would pass through and end the run.
template <typename Call>
bool LoadClient::Counted(const char* kind, Call call) {
  ++report_.calls[kind];
  const auto start = std::chrono::steady_clock::now();
  // Called first on every path, so failed calls have a time too and building the failure text is
  // not measured.
  const auto timed = [&] {
    report_.Time(kind, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count()));
  };
  try {
    call();
    timed();
    return true;
  } catch (const CallFailed& failure) {
    timed();
    report_.Fail(kind, failure.kind() + " minor 0x" + Hex(failure.minor()));
  } catch (const std::exception& failure) {
    timed();
    report_.Fail(kind, Cp1251ToUtf8(failure.what()));
  }
  return false;
}

void LoadClient::Run(std::chrono::steady_clock::time_point deadline) {
  const StepWeights w;
  const int total = w.fetch + w.own + w.shared + w.sql + w.check + w.names;
  next_archive_ = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    // The first archive is due at once. The next time is set after the call returns, so the
    // interval is a pause between requests however long one takes, and `continue` checks the
    // deadline again before another step.
    if (options_.archiver && std::chrono::steady_clock::now() >= next_archive_) {
      ArchiveOrRestore();
      next_archive_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kArchiveIntervalMs);
      continue;
    }
    // Each weight is subtracted until the pick turns negative. A pick of 35 leaves 5 after fetch,
    // then -13 after own, so the own rows are edited.
    int pick = Uniform(0, total - 1);
    if ((pick -= w.fetch) < 0) {
      FetchStep();
    } else if ((pick -= w.own) < 0) {
      EditOwnRows();
    } else if ((pick -= w.shared) < 0) {
      EditSharedRow();
    } else if ((pick -= w.sql) < 0) {
      ReplaceQueryText();
    } else if ((pick -= w.check) < 0) {
      AnnounceWorkstation();
    } else {
      ListProviders();
    }
  }
}

// The counter is shared by all tags and by the unregistered addresses. The dash keeps client 1
// with number 23 ("o1-23") apart from client 12 with number 3 ("o12-3").
std::string LoadClient::NewValue(char tag) {
  return tag + std::to_string(options_.index) + "-" + std::to_string(++sequence_);
}

// A packet from where the query stands; sometimes the rest of it, or a reset.
void LoadClient::FetchStep() {
  const std::size_t source = static_cast<std::size_t>(Uniform(0, kPacketSources.size() - 1));
  const char* provider = kPacketSources[source].provider;
  PacketRead& read = reads_[source];
  // A query that is not open starts with a small packet. An open one gets another small packet
  // half of the time, the rest of its rows a quarter of the time, and a reset otherwise.
  const int choice = read.open ? Uniform(0, 3) : 0;
  if (choice == 3) {
    Fetched reset;
    // Cleared before the call, so the query counts as closed even if the reset fails.
    read = PacketRead{};
    if (Counted(kind::kFetch, [&] { reset = client_.Fetch(provider, 0, kResetOption); }) && reset.recs_out != 0) {
      report_.Fail(kind::kAnswer, std::string(provider) + ": a reset delivered " + std::to_string(reset.recs_out) + " rows");
    }
    return;
  }
  const int count = choice == 2 ? -1 : Uniform(3, 9);
  Fetched packet;
  if (!Counted(kind::kFetch, [&] { packet = client_.Fetch(provider, count); })) {
    read = PacketRead{};  // a failed fetch closes the query
    return;
  }
  if (static_cast<std::size_t>(packet.recs_out) != packet.rows.size()) {
    report_.Fail(kind::kAnswer, std::string(provider) + ": recs_out " + std::to_string(packet.recs_out) + " for " +
                                    std::to_string(packet.rows.size()) + " rows");
  }
  read.rows += packet.recs_out;
  // A full packet may have more rows behind it; a short one, or a request for the rest, ends the
  // query. If 10 rows are read by fives, the second packet still leaves it open, and a further
  // fetch of 0 rows ends it.
  read.open = count > 0 && packet.recs_out == count;
  if (!read.open) FinishRead(source);
}

// The query has been read to its end from its first row: all rows came.
void LoadClient::FinishRead(std::size_t source) {
  // Without an expected count the value is -1 and the check is skipped.
  const int expected = source < options_.packet_rows.size() ? options_.packet_rows[source] : -1;
  if (expected >= 0 && reads_[source].rows != expected) {
    report_.Fail(kind::kRowCount, std::string(kPacketSources[source].provider) + " read in packets gave " +
                                      std::to_string(reads_[source].rows) + " rows of " + std::to_string(expected));
  }
  reads_[source] = PacketRead{};
}

// Replaces the provider's text, fetches the rows, compares them with the remembered values and
// sends a delta of one or two changes. A failed call or a wrong row count ends the step early,
// before anything is remembered or reported as an edit.
void LoadClient::EditOwnRows() {
  if (!Counted(kind::kSql, [&] { client_.Request(kOwnProvider, OwnRowsSql(options_.index, options_.own_rows)); })) return;
  Fetched rows;
  if (!Counted(kind::kFetch, [&] { rows = client_.Fetch(kOwnProvider); })) return;
  if (rows.rows.size() != static_cast<std::size_t>(options_.own_rows)) {
    report_.Fail(kind::kRowCount, "own rows: " + std::to_string(rows.rows.size()) + " of " +
                                      std::to_string(options_.own_rows));
    return;
  }
  std::vector<Edit> planned;
  std::vector<DeltaChange> changes;
  try {
    for (std::size_t row = 0; row < rows.rows.size(); ++row) {
      const int key = IntOf(rows.Value(row, "P0"));
      const std::string value = TextOf(rows.Value(row, kOwnColumn));
      // Testing `contains` first keeps operator[] from adding an entry for an unknown key. A stale
      // row is reported, but the step goes on and edits from the value the server gave.
      if (own_values_.contains(key) && value != own_values_[key]) {
        report_.Fail(kind::kStaleRead, "own row " + std::to_string(key) + " holds '" + value + "', last written '" +
                                           own_values_[key] + "'");
      }
    }
    // One or two rows per delta, so that deltas of several changes are sent too.
    std::vector<std::size_t> order(rows.rows.size());
    // Shuffling row numbers and keeping the first one or two picks distinct rows, so one delta
    // never changes the same row twice. With a single own row the size stays 1.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random_);
    order.resize(std::min<std::size_t>(order.size(), static_cast<std::size_t>(Uniform(1, 2))));
    for (std::size_t row : order) {
      const Variant& toggle = rows.Value(row, kOwnToggle);
      // Anything but a true boolean, null included, counts as false and is set to true.
      const bool budget = toggle.kind() == Variant::Kind::kBoolean && toggle.boolean();
      Edit edit{kOwnTable, IntOf(rows.Value(row, "P0")), TextOf(rows.Value(row, kOwnColumn)), NewValue('o')};
      changes.push_back(
          ModifyOf(rows, row, {{kOwnColumn, Variant::String(edit.new_value)}, {kOwnToggle, Variant::Boolean(!budget)}}));
      // Must stay in step with `changes`: the server's error index is later used as a position in
      // `planned`.
      planned.push_back(std::move(edit));
    }
  } catch (const std::exception& failure) {
    report_.Fail(kind::kAnswer, std::string("own rows: ") + failure.what());
    return;
  }
  Applied applied;
  // When the whole call fails, the remembered values stay as they were. If the server kept an edit
  // all the same, the next read shows it as stale.
  if (!Counted(kind::kApplyOwn, [&] { applied = client_.Apply(kOwnProvider, DeltaOf(rows, changes)); })) return;
  std::set<int> failed;
  for (const DeltaChange& error : applied.errors) {
    failed.insert(error.error_index);
    report_.Fail(kind::kEditError, "own row edit refused: " + Cp1251ToUtf8(error.error_message));
  }
  if (static_cast<std::size_t>(applied.error_count) != applied.errors.size()) {
    report_.Fail(kind::kAnswer, "own rows: error count " + std::to_string(applied.error_count) + " for " +
                                    std::to_string(applied.errors.size()) + " errors");
  }
  for (std::size_t i = 0; i < planned.size(); ++i) {
    if (failed.contains(static_cast<int>(i))) continue;
    // Copied before the next line moves the edit into the report.
    own_values_[planned[i].key] = planned[i].new_value;
    report_.edits.push_back(std::move(planned[i]));
  }
}

// Other clients may change the row between this fetch and the apply, so a refusal is a normal
// outcome here. The old value sent is the one just read, which makes it the link to the previous
// edit in the row's chain.
void LoadClient::EditSharedRow() {
  Fetched rows;
  if (!Counted(kind::kFetch, [&] { rows = client_.Fetch(kSharedProvider); })) return;
  if (rows.rows.empty()) {
    report_.Fail(kind::kRowCount, std::string(kSharedTable) + " gave no rows");
    return;
  }
  const std::size_t row = static_cast<std::size_t>(Uniform(0, static_cast<int>(rows.rows.size()) - 1));
  Edit edit;
  try {
    edit = Edit{kSharedTable, IntOf(rows.Value(row, "P0")), TextOf(rows.Value(row, kSharedColumn)), NewValue('s')};
  } catch (const std::exception& failure) {
    report_.Fail(kind::kAnswer, std::string("shared rows: ") + failure.what());
    return;
  }
  const DeltaChange change = ModifyOf(rows, row, {{kSharedColumn, Variant::String(edit.new_value)}});
  Applied applied;
  if (!Counted(kind::kApplyShared, [&] { applied = client_.Apply(kSharedProvider, DeltaOf(rows, {change})); })) return;
  // A conflict is counted apart from the errors, and its edit is kept as refused so that its value
  // can be looked for later. Any other failure puts the edit in neither list.
  if (applied.error_count == 0 && applied.errors.empty()) {
    report_.edits.push_back(std::move(edit));
  } else if (applied.errors.size() == 1 && applied.errors[0].error_message == kConflictMessage) {
    ++report_.conflicts[kind::kApplyShared];
    report_.refused.push_back(std::move(edit));
  } else {
    const std::string why = applied.errors.empty() ? "error count " + std::to_string(applied.error_count)
                                                    : Cp1251ToUtf8(applied.errors[0].error_message);
    report_.Fail(kind::kEditError, "shared row " + std::to_string(edit.key) + " edit refused: " + why);
  }
}

void LoadClient::ReplaceQueryText() {
  const std::size_t i = static_cast<std::size_t>(Uniform(0, kReplacements.size() - 1));
  const Replacement& replacement = kReplacements[i];
  Variant answer;
  if (!Counted(kind::kSql, [&] { answer = client_.Request(replacement.provider, replacement.sql); })) return;
  if (!answer.is_empty()) report_.Fail(kind::kAnswer, std::string(replacement.provider) + ": a data request answered a value");
  Fetched rows;
  if (!Counted(kind::kFetch, [&] { rows = client_.Fetch(replacement.provider); })) return;
  const int expected = i < options_.replace_rows.size() ? options_.replace_rows[i] : -1;
  // Both the count the server states and the rows decoded from the packet must match.
  if (expected >= 0 && (rows.recs_out != expected || rows.rows.size() != static_cast<std::size_t>(expected))) {
    report_.Fail(kind::kRowCount, std::string(replacement.provider) + " with \"" + replacement.sql + "\" gave " +
                                      std::to_string(rows.recs_out) + " rows of " + std::to_string(expected));
  }
}

void LoadClient::AnnounceWorkstation() {
  const std::string code = kCheckCodes[static_cast<std::size_t>(Uniform(0, kCheckCodes.size() - 1))];
  // About one announcement in three uses a new unregistered address.
  const std::string address = Uniform(0, 2) == 0
                                  ? UnregisteredAddress(options_.index, ++sequence_)
                                  : kKnownAddresses[static_cast<std::size_t>(Uniform(0, kKnownAddresses.size() - 1))];
  Variant answer;
  if (!Counted(kind::kCheck, [&] { answer = client_.Request(kCheckProvider, code + address); })) return;
  if (!answer.is_empty()) report_.Fail(kind::kAnswer, "a workstation check answered a value");
  // Recorded only when the call succeeded, because the log check works from this list.
  report_.checks.push_back(Check{code, address});
}

void LoadClient::ArchiveOrRestore() {
  // The turn moves on before the call, so a failed request is not repeated but followed by the
  // next one.
  const std::string text = kArchiveTexts[archive_turn_++ % kArchiveTexts.size()];
  const char* call_kind = text[0] == '+' ? kind::kArchive : kind::kRestore;
  Variant answer;
  if (Counted(call_kind, [&] { answer = client_.Request(kCheckProvider, text); }) && !answer.is_empty()) {
    report_.Fail(kind::kAnswer, "request " + text + " answered a value");
  }
}

void LoadClient::ListProviders() {
  std::vector<std::string> names;
  if (Counted(kind::kNames, [&] { names = client_.ProviderNames(); }) && names.size() != kProviderCount) {
    report_.Fail(kind::kAnswer, "AS_GetProviderNames gave " + std::to_string(names.size()) + " names");
  }
}

}  // namespace dravel::stress
