// Inserts, changes and deletions given on the command line or in a CSV
// file, turned into one delta packet: the rows to change are picked from
// the provider's rows as just fetched, whose values become the changes' old
// values (the server finds each row again by them).
#pragma once

#include <string>
#include <vector>

#include "client/csv.h"
#include "client/field_values.h"
#include "provider/data_packet_reader.h"
#include "provider/delta_packet.h"

namespace dravel::client {

enum class EditKind { kInsert, kUpdate, kDelete };

// One change as asked for: which rows (--where) and what to set (--set).
struct EditRequest {
  std::vector<Assignment> where;
  std::vector<Assignment> set;
};

// The requests of a CSV file whose first record names fields: each further
// record is one request, the values of the named fields (an empty unquoted
// field is null): for kInsert the values to set, for kDelete the row to
// find; for kUpdate the fields in `keys` find the row and the others are
// set. `common` is added to every request. Throws UsageError for a file
// without records, a record with more fields than the header, an update
// without keys, or a key the header lacks.
std::vector<EditRequest> RequestsFromCsv(EditKind kind, const std::vector<CsvRecord>& records,
                                         const std::vector<std::string>& keys, const EditRequest& common);

// The delta of `requests` against `current` (the provider's fields and, for
// updates and deletions, its rows). Each update or delete request must pick
// exactly one row, or at least one when `all_matches`. Throws UsageError for
// an unknown field, a value that does not fit its field, a read-only field
// to set, --where on an insert; CommandError when a request picks no row or,
// without `all_matches`, more than one.
DeltaPacket PlanEdits(EditKind kind, const DataPacket& current, const std::vector<EditRequest>& requests,
                   bool all_matches);

// "P0=1, NAIM=Физико-мат…": the first fields of a row, for messages.
std::string RowLabel(const std::vector<FieldDef>& fields, const std::vector<Variant>& row);

}  // namespace dravel::client
