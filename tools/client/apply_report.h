// What the client tells after sending edits: how many changes the server
// applied, and each refused change with the server's message, taken from the
// error packet it answers with (docs/PACKETS.md).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/variant.h"

namespace dravel::client {

struct ApplyOutcome {
  std::string provider;
  std::size_t changes = 0;         // sent; 0 when unknown (a packet from a file)
  std::int32_t max_errors = 0;     // as sent
  std::int32_t error_count = 0;    // as answered
  Variant result;                  // null, or the error packet
};

// Prints, for instance,
//   refused: P0=9, NAIM=Новый: Record changed by another user
//   Provider1: nothing applied (1 of 2 changes refused; all undone)
// and throws EditsRefused when any change was refused. An error packet that
// does not read is reported as such, with the count.
void ReportApplied(std::ostream& out, const ApplyOutcome& outcome);

}  // namespace dravel::client
