// Deltas over the fields of a fetch, as a client builds them from its edits.
#include "server_harness.h"

namespace dravel::test_support {

DeltaChange InsertOf(const Fetched& fetched, const FieldValues& values) {
  DeltaChange change;
  change.kind = ChangeKind::kInsert;
  // Starts with one null per field of the fetch, so a column missing from `values` is inserted as
  // null. A name given twice keeps the later value.
  change.new_values.assign(fetched.fields.size(), Variant::Null());
  for (const auto& [name, value] : values) change.new_values[fetched.Field(name)] = value;
  return change;
}

DeltaChange DeleteOf(const Fetched& fetched, std::size_t row) {
  DeltaChange change;
  change.kind = ChangeKind::kDelete;
  change.old_values = fetched.rows.at(row);
  return change;
}

DeltaChange ModifyOf(const Fetched& fetched, std::size_t row, const FieldValues& changes) {
  DeltaChange change;
  change.kind = ChangeKind::kModify;
  change.old_values = fetched.rows.at(row);
  // Variant() and Variant::Null() differ here: the first leaves a field as it is, the second sets
  // it to null.
  change.new_values.assign(fetched.fields.size(), Variant());  // empty: unchanged
  for (const auto& [name, value] : changes) change.new_values[fetched.Field(name)] = value;
  return change;
}

DeltaPacket DeltaOf(const Fetched& fetched, std::vector<DeltaChange> changes) {
  // Values are matched to fields by position, so `changes` must come from a fetch with the same
  // field order.
  return DeltaPacket{fetched.fields, std::move(changes)};
}

}  // namespace dravel::test_support
