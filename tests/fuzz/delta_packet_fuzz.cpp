// Fuzz target of the packets a client sends, and of the statements a delta
// becomes.
//
// Input: the first line is the SQL text of the provider's query (it names the
// table that receives the edits), the rest the packet. Without a line break
// the whole input is the packet and the query reads "SELECT * FROM T".
//
// Checks, for every input:
// - FirstTableAfterFrom gives nothing or a non-empty name;
// - ReadDataPacket and ReadDeltaPacket throw nothing but DatabaseError, with
//   "Invalid data packet: " / "Invalid delta packet: " in front;
// - a data packet read has one value per field in each row, each null or of
//   the kind its field reads as; written again with DataPacketWriter and
//   read back, it gives the same fields and rows;
// - a delta read has the shape its kind promises (values per field, empty
//   only for the unchanged fields of a modification, no more than the limits);
//   written with WriteDeltaPacket and read back, it gives the same delta;
// - each change becomes, through ResolveUpdateTarget and
//   BuildUpdateStatement, either an Error or a statement whose text is one of
//   the fixed forms with every name a quoted identifier: the table first, then
//   only columns of the target; one value per "?" marker, never empty and
//   null only where SET writes it; the WHERE part naming every locating
//   column.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/errors.h"
#include "provider/data_packet_reader.h"
#include "provider/data_packet_writer.h"
#include "provider/delta_packet.h"
#include "provider/packet_format.h"
#include "provider/update_sql.h"
#include "provider/update_target.h"

namespace dravel {
namespace {

using fuzz::SameValue;
using fuzz::StartsWith;

[[noreturn]] void Fail(const char* what) { fuzz::Fail("delta packet", what); }

bool SameFields(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].name != b[i].name || a[i].kind != b[i].kind || a[i].size != b[i].size ||
        a[i].read_only != b[i].read_only || a[i].origin != b[i].origin) {
      return false;
    }
  }
  return true;
}

bool SameValues(const std::vector<Variant>& a, const std::vector<Variant>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameValue(a[i], b[i])) return false;
  }
  return true;
}

// The variant kind a value of a field's kind is read as (packet_values.h).
bool ReadsAs(FieldKind field, const Variant& v) {
  using K = Variant::Kind;
  switch (field) {
    case FieldKind::kString:
    case FieldKind::kFixedChar:
    case FieldKind::kMemo:
    case FieldKind::kFmtMemo: return v.kind() == K::kString;
    case FieldKind::kSmallInt: return v.kind() == K::kSmallInt;
    case FieldKind::kInteger:
    case FieldKind::kWord:
    case FieldKind::kAutoInc: return v.kind() == K::kInteger;
    case FieldKind::kLargeInt: return v.kind() == K::kInteger || v.kind() == K::kDouble;
    case FieldKind::kFloat: return v.kind() == K::kDouble;
    case FieldKind::kCurrency: return v.kind() == K::kCurrency;
    case FieldKind::kBoolean: return v.kind() == K::kBoolean;
    case FieldKind::kDate:
    case FieldKind::kTime:
    case FieldKind::kDateTime: return v.kind() == K::kDate;
    case FieldKind::kGraphic:
    case FieldKind::kBlob: return v.kind() == K::kBytes;
  }
  return false;
}

void ExpectMessagePrefix(const Error& e, std::string_view prefix) {
  if (!StartsWith(e.what(), prefix)) Fail("packet error without its prefix");
}

// ---- Data packets ----

void CheckDataPacket(std::span<const std::uint8_t> bytes) {
  DataPacket packet;
  try {
    packet = ReadDataPacket(bytes);
  } catch (const DatabaseError& e) {
    ExpectMessagePrefix(e, "Invalid data packet: ");
    return;
  }
  if (packet.fields.size() > packet::kMaxFields) Fail("data packet with more fields than the limit");
  for (const auto& row : packet.rows) {
    if (row.size() != packet.fields.size()) Fail("data row without one value per field");
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (!row[i].is_null() && !ReadsAs(packet.fields[i].kind, row[i])) Fail("data value of the wrong kind");
    }
  }
  DataPacketWriter writer(packet.fields);
  for (const auto& row : packet.rows) {
    writer.BeginRow();
    for (const Variant& v : row) {
      if (v.is_null()) {
        writer.Null();
      } else {
        writer.Value(v);  // a value read from a packet always has a form of its kind
      }
    }
    writer.EndRow();
  }
  const ByteArray written = writer.Finish();
  const DataPacket again = ReadDataPacket(written);
  if (!SameFields(packet.fields, again.fields)) Fail("data packet fields changed on a round trip");
  if (packet.rows.size() != again.rows.size()) Fail("data packet row count changed on a round trip");
  for (std::size_t r = 0; r < packet.rows.size(); ++r) {
    if (!SameValues(packet.rows[r], again.rows[r])) Fail("data packet values changed on a round trip");
  }
}

// ---- Delta packets ----

void CheckDeltaShape(const DeltaPacket& delta) {
  const std::size_t n = delta.fields.size();
  if (n > packet::kMaxFields) Fail("delta with more fields than the limit");
  if (delta.changes.size() > packet::kMaxRows) Fail("delta with more rows than the limit");
  auto no_empty = [](const std::vector<Variant>& values) {
    for (const Variant& v : values) {
      if (v.is_empty()) return false;
    }
    return true;
  };
  for (const DeltaChange& c : delta.changes) {
    switch (c.kind) {
      case ChangeKind::kInsert:
        if (!c.old_values.empty() || c.new_values.size() != n || !no_empty(c.new_values)) Fail("insert misshapen");
        break;
      case ChangeKind::kDelete:
        if (c.old_values.size() != n || !no_empty(c.old_values) || !c.new_values.empty()) Fail("delete misshapen");
        break;
      case ChangeKind::kModify:
        if (c.old_values.size() != n || !no_empty(c.old_values) || c.new_values.size() != n) {
          Fail("modification misshapen");
        }
        break;
    }
    for (const auto* values : {&c.old_values, &c.new_values}) {
      for (std::size_t i = 0; i < values->size(); ++i) {
        const Variant& v = (*values)[i];
        if (!v.is_null() && !v.is_empty() && !ReadsAs(delta.fields[i].kind, v)) Fail("delta value of the wrong kind");
      }
    }
  }
}

// What a change keeps through writing: the error of a change only travels
// with its index.
bool SameChange(const DeltaChange& a, const DeltaChange& b) {
  if (a.kind != b.kind || !SameValues(a.old_values, b.old_values) || !SameValues(a.new_values, b.new_values)) {
    return false;
  }
  if (a.error_index != b.error_index) return false;
  return a.error_index < 0 || a.error_message == b.error_message;
}

void CheckDeltaRoundTrip(const DeltaPacket& delta) {
  const ByteArray written = WriteDeltaPacket(delta);  // every value read has a form of its kind
  const DeltaPacket again = ReadDeltaPacket(written);
  if (!SameFields(delta.fields, again.fields)) Fail("delta fields changed on a round trip");
  if (delta.changes.size() != again.changes.size()) Fail("delta change count changed on a round trip");
  for (std::size_t i = 0; i < delta.changes.size(); ++i) {
    if (!SameChange(delta.changes[i], again.changes[i])) Fail("delta change altered on a round trip");
  }
}

// ---- Statements ----

// A statement split into its quoted identifiers and the rest, in which each
// identifier stands as "@".
struct Skeleton {
  std::string text;
  std::vector<std::string> names;
};

Skeleton Split(std::string_view sql) {
  Skeleton s;
  std::size_t i = 0;
  while (i < sql.size()) {
    if (sql[i] != '"') {
      s.text.push_back(sql[i++]);
      continue;
    }
    std::string name;
    ++i;
    for (;;) {
      if (i >= sql.size()) Fail("unterminated quoted identifier");
      if (sql[i] == '"') {
        if (i + 1 < sql.size() && sql[i + 1] == '"') {
          name.push_back('"');
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      name.push_back(sql[i++]);
    }
    s.names.push_back(std::move(name));
    s.text.push_back('@');
  }
  return s;
}

bool Eat(std::string_view& s, std::string_view word) {
  if (!StartsWith(s, word)) return false;
  s.remove_prefix(word.size());
  return true;
}

// `count` repetitions of `item` joined by `joint`.
bool EatList(std::string_view& s, std::string_view item, std::string_view joint, std::size_t& count) {
  count = 0;
  do {
    if (!Eat(s, item)) return false;
    ++count;
  } while (Eat(s, joint));
  return true;
}

// " WHERE @ = ? AND @ IS NULL ...": returns the number of conditions and adds
// the markers.
bool EatWhere(std::string_view& s, std::size_t& conditions, std::size_t& markers) {
  if (!Eat(s, " WHERE ")) return false;
  conditions = 0;
  do {
    if (!Eat(s, "@")) return false;
    if (Eat(s, " = ?")) {
      ++markers;
    } else if (!Eat(s, " IS NULL")) {
      return false;
    }
    ++conditions;
  } while (Eat(s, " AND "));
  return true;
}

void CheckStatement(const UpdateTarget& target, const std::vector<FieldDef>& fields, const DeltaChange& change,
                    const UpdateStatement& st) {
  if (st.values.size() != st.kinds.size()) Fail("a value without its kind");
  const Skeleton sk = Split(st.sql);
  if (sk.names.empty() || sk.names[0] != target.table) Fail("statement does not name the table first");
  for (std::size_t i = 1; i < sk.names.size(); ++i) {
    bool is_column = false;
    for (const std::string& column : target.columns) is_column = is_column || (!column.empty() && column == sk.names[i]);
    if (!is_column) Fail("statement names something that is no column of the target");
  }
  std::size_t locating = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!target.columns[i].empty() && !IsBlobKind(fields[i].kind)) ++locating;
  }

  std::string_view s = sk.text;
  std::size_t markers = 0, items = 0, conditions = 0;
  bool ok = false;
  switch (change.kind) {
    case ChangeKind::kInsert:
      if (Eat(s, "INSERT INTO @ DEFAULT VALUES")) {
        ok = s.empty() && sk.names.size() == 1;
      } else if (Eat(s, "INSERT INTO @ (") && EatList(s, "@", ", ", items) && Eat(s, ") VALUES (") &&
                 EatList(s, "?", ", ", markers) && Eat(s, ")")) {
        ok = s.empty() && items == markers && sk.names.size() == 1 + items;
      }
      break;
    case ChangeKind::kModify:
      if (Eat(s, "UPDATE @ SET ") && EatList(s, "@ = ?", ", ", items)) {
        markers = items;
        ok = EatWhere(s, conditions, markers) && s.empty() && conditions == locating &&
             sk.names.size() == 1 + items + conditions;
      }
      break;
    case ChangeKind::kDelete:
      if (Eat(s, "DELETE FROM @")) {
        ok = EatWhere(s, conditions, markers) && s.empty() && conditions == locating &&
             sk.names.size() == 1 + conditions;
      }
      break;
  }
  if (!ok) Fail("statement is none of the fixed forms");
  if (markers != st.values.size()) Fail("markers and values differ in number");
  // Only SET may write a null; a null old value is located by IS NULL.
  const std::size_t set = change.kind == ChangeKind::kModify ? items : 0;
  for (std::size_t i = 0; i < st.values.size(); ++i) {
    if (st.values[i].is_empty() || (i >= set && st.values[i].is_null())) Fail("empty value, or null outside SET");
  }
}

void CheckStatements(const std::optional<std::string>& table, const DeltaPacket& delta) {
  if (!table) return;  // the provider refuses the call: no table to write
  const UpdateTarget target = ResolveUpdateTarget(*table, delta.fields);
  if (target.table != *table || target.columns.size() != delta.fields.size()) Fail("target misshapen");
  for (const DeltaChange& change : delta.changes) {
    std::optional<UpdateStatement> st;
    try {
      st = BuildUpdateStatement(target, delta.fields, change);
    } catch (const Error&) {
      continue;  // a change the builder must not run fails alone
    }
    if (!st) {
      if (change.kind != ChangeKind::kModify) Fail("no statement for an insert or delete");
      continue;
    }
    CheckStatement(target, delta.fields, change, *st);
  }
}

void CheckDeltaPacket(std::span<const std::uint8_t> bytes, const std::optional<std::string>& table) {
  DeltaPacket delta;
  try {
    delta = ReadDeltaPacket(bytes);
  } catch (const DatabaseError& e) {
    ExpectMessagePrefix(e, "Invalid delta packet: ");
    return;
  }
  CheckDeltaShape(delta);
  CheckDeltaRoundTrip(delta);
  CheckStatements(table, delta);
}

}  // namespace
}  // namespace dravel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view sql = "SELECT * FROM T";
  std::span<const std::uint8_t> packet(data, size);
  if (const std::size_t eol = input.find('\n'); eol != std::string_view::npos) {
    sql = input.substr(0, eol);
    packet = packet.subspan(eol + 1);
  }
  const std::optional<std::string> table = dravel::FirstTableAfterFrom(sql);
  if (table && table->empty()) dravel::Fail("empty table name");
  dravel::CheckDataPacket(packet);
  dravel::CheckDeltaPacket(packet, table);
  return 0;
}
