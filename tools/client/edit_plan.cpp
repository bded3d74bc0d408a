/*
 * Turns edit requests into a delta packet without talking to the server. RequestsFromCsv makes one
 * request per CSV record; PlanEdits binds each request to the fetched fields, finds its rows and
 * records the changes. The input rows are only read, so every request is matched against the rows
 * as fetched, not as earlier requests would leave them. RowLabel builds a short text that
 * identifies a row.
 */
#include "client/edit_plan.h"

#include "client/cell_text.h"
#include "client/client_errors.h"
#include "client/display_width.h"
#include "platform/cp1251.h"

namespace dravel::client {

namespace {

// Together these keep a label short: at most three fields, each value cut to 20 columns.
constexpr std::size_t kLabelFields = 3;
constexpr std::size_t kLabelValueWidth = 20;

std::string Describe(const std::vector<Assignment>& where) {
  if (where.empty()) return "(no --where)";
  std::string text;
  for (const Assignment& a : where) {
    if (!text.empty()) text += ", ";
    text += a.field + (a.value ? "=" + *a.value : " is null");
  }
  return text;
}

// The row of `set` applied to nothing: one value per field, null where unset.
std::vector<Variant> InsertedRow(const std::vector<FieldDef>& fields, const std::vector<FieldValue>& set) {
  // Starts from null and not from empty values, since an insert has to state every field. If a
  // field is set twice, the later value wins.
  std::vector<Variant> row(fields.size(), Variant::Null());
  for (const FieldValue& value : set) row[value.field] = value.value;
  return row;
}

// One value per field: the new value of each field set, empty for the others.
std::vector<Variant> ChangedValues(const std::vector<FieldDef>& fields, const std::vector<FieldValue>& set) {
  // The difference between empty and null counts here: empty leaves the field as it is, while null
  // is a new value like any other.
  std::vector<Variant> values(fields.size());
  for (const FieldValue& value : set) values[value.field] = value.value;
  return values;
}

void CheckWritable(const std::vector<FieldDef>& fields, const std::vector<FieldValue>& set) {
  for (const FieldValue& value : set) {
    const FieldDef& field = fields[value.field];
    if (field.read_only) throw UsageError("field " + Cp1251ToUtf8(field.name) + " is read-only");
  }
}

}  // namespace

// The first record is the header, and a file with nothing else gives no requests. The keys matter
// only for an update: for a delete every column finds the row, for an insert every column is a
// value.
std::vector<EditRequest> RequestsFromCsv(EditKind kind, const std::vector<CsvRecord>& records,
                                         const std::vector<std::string>& keys, const EditRequest& common) {
  if (records.empty()) throw UsageError("the CSV file is empty: its first line names the fields");
  const CsvRecord& header = records.front();
  std::vector<bool> is_key(header.size(), false);
  if (kind == EditKind::kUpdate) {
    if (keys.empty()) throw UsageError("update from a CSV file needs --key FIELD[,FIELD...]");
    for (const std::string& key : keys) {
      bool found = false;
      for (std::size_t i = 0; i < header.size(); ++i) {
        // No break after a hit, so that all columns of the same name become keys.
        if (header[i].text == key) is_key[i] = found = true;
      }
      if (!found) throw UsageError("the CSV file has no column " + key);
    }
  }
  std::vector<EditRequest> requests;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    // A shorter record is accepted: its missing columns are simply not part of the request, which
    // differs from a null.
    if (record.size() > header.size()) {
      // Counts the header as record 1, so the first data record, r = 1, is reported as 2.
      throw UsageError("CSV record " + std::to_string(r + 1) + " has more fields than the header");
    }
    // Copied anew for each record, so the columns of one do not leak into the next; they are
    // appended after the command line's assignments.
    EditRequest request = common;
    for (std::size_t i = 0; i < record.size(); ++i) {
      Assignment assignment{header[i].text, record[i].null ? std::nullopt : std::optional(record[i].text)};
      const bool finds = kind == EditKind::kDelete || (kind == EditKind::kUpdate && is_key[i]);
      (finds ? request.where : request.set).push_back(std::move(assignment));
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

// Throws at the first request that cannot be planned, so the caller gets either the complete delta
// or none.
DeltaPacket PlanEdits(EditKind kind, const DataPacket& current, const std::vector<EditRequest>& requests,
                   bool all_matches) {
  const std::vector<FieldDef>& fields = current.fields;
  DeltaPacket delta;
  delta.fields = fields;
  for (const EditRequest& request : requests) {
    const std::vector<FieldValue> set = BindAssignments(fields, request.set);
    const std::vector<FieldValue> where = BindAssignments(fields, request.where);
    CheckWritable(fields, set);
    if (kind == EditKind::kInsert) {
      if (!where.empty()) throw UsageError("insert takes no --where");
      DeltaChange change;
      change.kind = ChangeKind::kInsert;
      change.new_values = InsertedRow(fields, set);
      delta.changes.push_back(std::move(change));
      continue;
    }
    // Pointers into current.rows avoid copying rows before the count is known to be acceptable;
    // current is const and outlives them.
    std::vector<const std::vector<Variant>*> matches;
    for (const auto& row : current.rows) {
      if (RowMatches(row, where)) matches.push_back(&row);
    }
    if (matches.empty()) throw CommandError("no row matches " + Describe(request.where));
    if (matches.size() > 1 && !all_matches) {
      throw CommandError(std::to_string(matches.size()) + " rows match " + Describe(request.where) +
                         "; give --all to change every one of them");
    }
    for (const std::vector<Variant>* row : matches) {
      DeltaChange change;
      change.kind = kind == EditKind::kUpdate ? ChangeKind::kModify : ChangeKind::kDelete;
      // The whole old row is sent, not just the fields of the condition, because the server finds
      // the row by it. A delete leaves new_values empty.
      change.old_values = *row;
      if (kind == EditKind::kUpdate) change.new_values = ChangedValues(fields, set);
      delta.changes.push_back(std::move(change));
    }
  }
  return delta;
}

std::string RowLabel(const std::vector<FieldDef>& fields, const std::vector<Variant>& row) {
  std::string label;
  // The bounds also cover a row with fewer values than fields. Two fields give a label such as
  // "A=1, B=x".
  for (std::size_t i = 0; i < fields.size() && i < row.size() && i < kLabelFields; ++i) {
    if (i > 0) label += ", ";
    label += Cp1251ToUtf8(fields[i].name) + "=" + TruncateToWidth(TableText(fields[i], row[i]), kLabelValueWidth);
  }
  return label;
}

}  // namespace dravel::client
