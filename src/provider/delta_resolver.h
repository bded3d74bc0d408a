// Applies the changes of a delta packet to one table through a session, in
// one transaction, each change in a nested unit of its own so that a failed
// change leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session.h"
#include "provider/delta_packet.h"

namespace dravel {

struct ResolveResult {
  std::int32_t error_count = 0;
  // The failed changes, each with its error_message and error_index, under
  // the delta's fields. Empty when every change was applied.
  DeltaPacket errors;
  bool rolled_back = false;  // too many errors: nothing was applied
};

// A change that touches no row fails with "Record changed by another user",
// one that touches more than one with "Update affected more than 1 record.",
// one whose statement fails with the engine's text. max_errors -1: apply all
// that can be applied; N >= 0: stop and roll everything back as soon as more
// than N changes have failed. Throws (nothing applied) when the transaction
// itself cannot begin or commit.
ResolveResult ResolveDelta(Session& session, std::string_view alias, const std::string& table,
                           const DeltaPacket& delta, std::int32_t max_errors);

}  // namespace dravel
