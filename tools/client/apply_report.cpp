/*
 * Turns the outcome of a sent edit into messages and, when something was refused, into an
 * exception. ReportApplied ends early when the error count is zero or below. Otherwise
 * PrintRefused decodes the error packet first, then a summary line follows, then the throw, so the
 * details are already on the stream when the exception leaves.
 */
#include "client/apply_report.h"

#include "client/client_errors.h"
#include "client/edit_plan.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "provider/delta_packet.h"

namespace dravel::client {

namespace {

std::string Changes(std::size_t n) { return std::to_string(n) + (n == 1 ? " change" : " changes"); }

// One line per refused change of the error packet.
void PrintRefused(std::ostream& out, const Variant& result) {
  if (result.kind() != Variant::Kind::kBytes) {
    out << "the server sent no error packet\n";
    return;
  }
  try {
    const DeltaPacket errors = ReadDeltaPacket(result.bytes());
    for (const DeltaChange& change : errors.changes) {
      // Changes with a negative index are not reported as refusals. The index counts from 0 and is
      // printed plus one, so index 0 reads "change 1".
      if (change.error_index < 0) continue;
      // An inserted row has only new values to name it by; the other kinds are labelled by their
      // old ones.
      const auto& row = change.kind == ChangeKind::kInsert ? change.new_values : change.old_values;
      out << "refused: change " << change.error_index + 1 << " (" << RowLabel(errors.fields, row)
          << "): " << Cp1251ToUtf8(change.error_message) << '\n';
    }
  } catch (const Error& failure) {
    out << "the error packet does not read: " << Cp1251ToUtf8(failure.what()) << '\n';
  }
}

}  // namespace

void ReportApplied(std::ostream& out, const ApplyOutcome& outcome) {
  const std::string& provider = outcome.provider;
  if (outcome.error_count <= 0) {
    out << provider << ": " << (outcome.changes > 0 ? Changes(outcome.changes) : "the changes") << " applied\n";
    return;
  }
  PrintRefused(out, outcome.result);
  const auto refused = static_cast<std::size_t>(outcome.error_count);
  const std::string count =
      outcome.changes > 0 ? std::to_string(refused) + " of " + Changes(outcome.changes) : Changes(refused);
  // With max_errors >= 0 the server undoes everything once more changes
  // than that fail.
  const bool rolled_back = outcome.max_errors >= 0 && outcome.error_count > outcome.max_errors;
  // With 5 changes sent, max_errors 1 and 2 errors, 2 > 1 means all undone. With max_errors -1
  // nothing is undone, and "nothing applied" appears only if all 5 were refused.
  if (rolled_back || (outcome.changes > 0 && refused >= outcome.changes)) {
    out << provider << ": nothing applied (" << count << " refused" << (rolled_back ? "; all undone" : "") << ")\n";
  } else {
    out << provider << ": " << count << " refused, the others applied\n";
  }
  throw EditsRefused(Changes(refused) + " refused");
}

}  // namespace dravel::client
