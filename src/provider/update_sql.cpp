#include "provider/update_sql.h"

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

void AppendWhere(const UpdateTarget& target, const std::vector<FieldDef>& fields, const DeltaChange& change,
                 UpdateStatement& out) {
  const char* joint = " WHERE ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& column = target.columns[i];
    if (column.empty() || packet::IsBlobKind(fields[i].kind)) continue;
    out.sql += joint;
    out.sql += QuoteName(column);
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
}

}  // namespace

std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::optional<UpdateStatement> BuildUpdateStatement(const UpdateTarget& target, const std::vector<FieldDef>& fields,
                                                    const DeltaChange& change) {
  UpdateStatement out;
  const std::string table = QuoteName(target.table);
  switch (change.kind) {
    case ChangeKind::kInsert: {
      std::string names, markers;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        Variant value = ValueAt(change.new_values, i);
        if (!IsWritable(fields[i], target.columns[i]) || value.is_null() || value.is_empty()) continue;
        names += (names.empty() ? "" : ", ") + QuoteName(target.columns[i]);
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
      for (std::size_t i = 0; i < fields.size(); ++i) {
        Variant value = ValueAt(change.new_values, i, Variant());
        if (value.is_empty() || !IsWritable(fields[i], target.columns[i])) continue;  // unchanged
        if (any) out.sql += ", ";
        out.sql += QuoteName(target.columns[i]) + " = ?";
        out.values.push_back(std::move(value));
        out.kinds.push_back(fields[i].kind);
        any = true;
      }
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
