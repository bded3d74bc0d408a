/*
 * Runs the changes of a delta one after another inside an outer transaction and gathers the
 * failures into an error packet. ResolveDelta resolves the target table once, then hands changes
 * to ApplyChange, which turns errors from building or executing a statement into text so that the
 * loop can go on. The number of failures decides between commit and rollback.
 */
#include "provider/delta_resolver.h"

#include "platform/errors.h"
#include "platform/server_counters.h"
#include "provider/update_sql.h"
#include "provider/update_target.h"

namespace dravel {
namespace {

// Applies one change inside its own unit; returns the failure's text, or an
// empty text when the change is applied.
std::string ApplyChange(Session& session, std::string_view alias, const UpdateTarget& target,
                        const std::vector<FieldDef>& fields, const DeltaChange& change) {
  std::optional<UpdateStatement> statement;
  try {
    statement = BuildUpdateStatement(target, fields, change);
  } catch (const Error& e) {
    return e.what();
  }
  // The empty text counts as success, so such a change is still added to changes_applied.
  if (!statement) return {};  // nothing changed
  // Opened only once there is a statement, so a failed build has nothing to undo. Returning before
  // Commit undoes what the statement did.
  Session::Transaction unit(session, alias);
  int rows;
  try {
    rows = session.Execute(alias, statement->sql, statement->values, statement->kinds);
  } catch (const Error& e) {
    return e.what();
  }
  if (rows == 0) return "Record changed by another user";
  if (rows > 1) return "Update affected more than 1 record.";  // undone with the unit
  unit.Commit();
  return {};
}

}  // namespace

ResolveResult ResolveDelta(Session& session, std::string_view alias, const std::string& table,
                           const DeltaPacket& delta, std::int32_t max_errors) {
  ResolveResult result;
  result.errors.fields = delta.fields;
  if (delta.changes.empty()) return result;
  UpdateTarget target = ResolveUpdateTarget(table, delta.fields);
  Session::Transaction transaction(session, alias);
  for (std::size_t i = 0; i < delta.changes.size(); ++i) {
    std::string failure = ApplyChange(session, alias, target, delta.fields, delta.changes[i]);
    if (failure.empty()) continue;
    DeltaChange& failed = result.errors.changes.emplace_back(delta.changes[i]);
    failed.error_message = std::move(failure);
    failed.error_index = static_cast<int>(i);
    ++result.error_count;
    // With max_errors 2 the third failure stops the loop, with 0 the first; a negative value never
    // does.
    if (max_errors >= 0 && result.error_count > max_errors) {
      result.rolled_back = true;
      ServerCounters().changes_refused.fetch_add(static_cast<std::uint64_t>(result.error_count));
      return result;  // the transaction rolls back as it goes
    }
  }
  transaction.Commit();
  const auto refused = static_cast<std::uint64_t>(result.error_count);
  // Counted after the commit, so that a commit that throws leaves both counters alone. Ten changes
  // with two failures add 8 here and 2 below.
  ServerCounters().changes_applied.fetch_add(delta.changes.size() - refused);
  ServerCounters().changes_refused.fetch_add(refused);
  return result;
}

}  // namespace dravel
