#include "provider/update_sql.h"

#include "engine/quote_identifier.h"
#include "platform/errors.h"
#include "provider/packet_format.h"

namespace dravel {
namespace {

bool IsWritable(const FieldDef& field, const std::string& column) {
  return !column.empty() && !field.read_only && field.kind != FieldKind::kAutoInc;
}

// values[i], or `missing` beyond the end.
Variant ValueAt(const std::vector<Variant>& values, std::size_t i, const Variant& missing = Variant::Null()) {
  return i < values.size() ? values[i] : missing;
}

// A statement without a condition would touch every row of the table: a
// change whose row no column can locate fails instead.
void AppendWhere(const UpdateTarget& target, const std::vector<FieldDef>& fields, const DeltaChange& change,
                 UpdateStatement& out) {
  const char* joint = " WHERE ";
  const std::size_t start = out.sql.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& column = target.columns[i];
    if (column.empty() || IsBlobKind(fields[i].kind)) continue;
    out.sql += joint;
    out.sql += QuoteIdentifier(column);
    joint = " AND ";
    Variant old = ValueAt(change.old_values, i);
    if (old.is_null() || old.is_empty()) {
      out.sql += " IS NULL";
    } else {
      out.sql += " = ?";
      out.values.push_back(std::move(old));
      out.kinds.push_back(fields[i].kind);
    }
  }
  if (out.sql.size() == start) {
    throw Error(FormatMessage("No field locates the row in table %s", target.table));
  }
}

bool AnyWritable(const UpdateTarget& target, const std::vector<FieldDef>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (IsWritable(fields[i], target.columns[i])) return true;
  }
  return false;
}

}  // namespace

std::optional<UpdateStatement> BuildUpdateStatement(const UpdateTarget& target, const std::vector<FieldDef>& fields,
                                                    const DeltaChange& change) {
  UpdateStatement out;
  const std::string table = QuoteIdentifier(target.table);
  switch (change.kind) {
    case ChangeKind::kInsert: {
      // A row of defaults is a real insert; a row none of whose fields reaches
      // the table is not.
      if (!AnyWritable(target, fields)) {
        throw Error(FormatMessage("No field can be written into table %s", target.table));
      }
      std::string names, markers;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        Variant value = ValueAt(change.new_values, i);
        if (!IsWritable(fields[i], target.columns[i]) || value.is_null() || value.is_empty()) continue;
        names += (names.empty() ? "" : ", ") + QuoteIdentifier(target.columns[i]);
        markers += markers.empty() ? "?" : ", ?";
        out.values.push_back(std::move(value));
        out.kinds.push_back(fields[i].kind);
      }
      out.sql = names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                              : "INSERT INTO " + table + " (" + names + ") VALUES (" + markers + ")";
      return out;
    }
    case ChangeKind::kModify: {
      out.sql = "UPDATE " + table + " SET ";
      bool any = false;
      const FieldDef* refused = nullptr;  // a changed field that cannot be written
      for (std::size_t i = 0; i < fields.size(); ++i) {
        Variant value = ValueAt(change.new_values, i, Variant());
        if (value.is_empty()) continue;  // unchanged
        if (!IsWritable(fields[i], target.columns[i])) {
          // A field that is not read-only but reaches no column of the table.
          bool marked_read_only = fields[i].read_only || fields[i].kind == FieldKind::kAutoInc;
          if (!refused && !marked_read_only) refused = &fields[i];
          continue;
        }
        if (any) out.sql += ", ";
        out.sql += QuoteIdentifier(target.columns[i]) + " = ?";
        out.values.push_back(std::move(value));
        out.kinds.push_back(fields[i].kind);
        any = true;
      }
      // Read-only fields are never written. A change made only to fields that
      // reach no column of the table would be lost without a word: it fails.
      if (!any && refused) throw Error(FormatMessage("Field '%s' cannot be modified", refused->name));
      if (!any) return std::nullopt;
      AppendWhere(target, fields, change, out);
      return out;
    }
    case ChangeKind::kDelete:
      out.sql = "DELETE FROM " + table;
      AppendWhere(target, fields, change, out);
      return out;
  }
  return std::nullopt;
}

}  // namespace dravel
