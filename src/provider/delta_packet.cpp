/*
 * Turns a delta packet into a list of changes and back. Reading parses the packet as a document,
 * then ReadRow decodes one ROW at a time and ReadDeltaPacket folds the rows into changes; a
 * modification takes two neighbouring rows, the original and then the modified one. Writing runs
 * the same mapping backwards through AppendRow. Both directions rest on the difference between an
 * empty value, which the row does not mention, and a null one: in a modified row absent means
 * unchanged and nulls are listed in NULLS, while in the other states absent means null.
 */
#include "provider/delta_packet.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "platform/errors.h"
#include "provider/packet_format.h"
#include "provider/packet_document.h"
#include "provider/packet_metadata.h"
#include "provider/packet_values.h"

namespace dravel {

using packet::RowState;

namespace {

constexpr std::string_view kWhat = "Invalid delta packet";

[[noreturn]] void ThrowRowError(std::size_t row, std::string_view detail) {
  packet::ThrowPacketError(kWhat, FormatMessage("row %s: %s", {std::to_string(row), detail}));
}

std::optional<RowState> ParseRowState(std::string_view text) {
  if (text == "1") return RowState::kOriginal;
  if (text == "2") return RowState::kDeleted;
  if (text == "4") return RowState::kInserted;
  if (text == "8") return RowState::kModified;
  return std::nullopt;
}

// One ROW of a delta: its state, its values, and what an error packet adds.
struct DeltaRow {
  RowState state = RowState::kInserted;
  std::vector<Variant> values;  // empty where the row has no attribute
  std::string error_message;
  int error_index = -1;
};

// Applies NULLS: each listed tag becomes an explicit null.
void ApplyNulls(std::string_view list, const packet::ParsedPacket& parsed, std::size_t row, DeltaRow& out) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    if (list[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = list.find(' ', pos);
    if (end == std::string_view::npos) end = list.size();
    std::string_view tag = list.substr(pos, end - pos);
    pos = end;
    auto it = parsed.field_of_tag.find(tag);
    if (it == parsed.field_of_tag.end()) {
      ThrowRowError(row, FormatMessage("unknown field '%s' in NULLS", packet::NameForMessage(tag)));
    }
    Variant& value = out.values[it->second];
    // Catches a field with an attribute of its own and also a tag listed twice, since the first
    // mention has already made the value null, which is no longer empty.
    if (!value.is_empty()) {
      ThrowRowError(row, FormatMessage("field '%s' is both given and null", parsed.fields[it->second].name));
    }
    value = Variant::Null();
  }
}

// Decodes the attributes first and settles the nulls afterwards, because RowState and NULLS may
// stand anywhere among the attributes and the meaning of an absent field depends on the state.
void ReadRow(const pugi::xml_node& node, const packet::ParsedPacket& parsed, std::size_t row, DeltaRow& out) {
  if (std::strcmp(node.name(), "ROW") != 0) {
    ThrowRowError(row, FormatMessage("unexpected element '%s'", packet::NameForMessage(node.name())));
  }
  if (node.first_child()) ThrowRowError(row, "a ROW element has content");
  // Every value starts empty, which is what later tells an absent field from a given one and
  // exposes a repeat.
  out.values.assign(parsed.fields.size(), Variant());
  std::optional<RowState> state;
  const char* nulls = nullptr;
  for (pugi::xml_attribute attr : node.attributes()) {
    std::string_view name = attr.name();
    std::string_view text = attr.value();
    // Field tags are tried first, so the special names below count only where no field has that
    // tag.
    auto it = parsed.field_of_tag.find(name);
    if (it != parsed.field_of_tag.end()) {
      const FieldDef& field = parsed.fields[it->second];
      Variant& value = out.values[it->second];
      if (!value.is_empty()) ThrowRowError(row, FormatMessage("field '%s' given twice", field.name));
      auto decoded = packet::DecodeValue(field.kind, text);
      if (!decoded) ThrowRowError(row, FormatMessage("invalid value for field '%s'", field.name));
      value = std::move(*decoded);
    } else if (name == packet::kRowStateAttr) {
      state = ParseRowState(text);
      if (!state) ThrowRowError(row, FormatMessage("invalid RowState '%s'", packet::NameForMessage(text)));
    } else if (name == packet::kNullsAttr) {
      nulls = attr.value();
    } else if (name == packet::kErrorMsgAttr) {
      out.error_message = packet::DecodeText(text);
    } else if (name == packet::kErrorIndexAttr) {
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out.error_index);
      // The whole text must be a number: 3 passes, while 3x stops before the end, an empty text
      // gives an error code and -1 is refused by the range test.
      if (ec != std::errc() || end != text.data() + text.size() || out.error_index < 0) {
        ThrowRowError(row, "invalid ERRORINDEX");
      }
    } else {
      ThrowRowError(row, FormatMessage("unknown field '%s'", packet::NameForMessage(name)));
    }
  }
  if (!state) ThrowRowError(row, "missing RowState");
  out.state = *state;
  if (nulls) {
    // Only a modified row needs NULLS, as in the other states a missing attribute already reads as
    // null.
    if (out.state != RowState::kModified) ThrowRowError(row, "NULLS on a row that is not a modified row");
    ApplyNulls(nulls, parsed, row, out);
  }
  // Outside a modified row an absent field is null, not "unchanged".
  if (out.state != RowState::kModified) {
    for (Variant& v : out.values) {
      if (v.is_empty()) v = Variant::Null();
    }
  }
}

void MoveError(DeltaRow& row, DeltaChange& change) {
  // A row without error attributes leaves the change's error as it is, so one taken from the
  // original row survives unless the modified row brings its own.
  if (row.error_index >= 0 || !row.error_message.empty()) {
    change.error_message = std::move(row.error_message);
    change.error_index = row.error_index;
  }
}

// ---- Writing ----

void AppendRow(packet::PacketBuffer& out, const std::vector<FieldDef>& fields, const std::vector<std::string>& tags,
               RowState state, const std::vector<Variant>& values, const DeltaChange* error) {
  out.Append("<ROW RowState=\"");
  packet::AppendInteger(out, static_cast<int>(state));
  out.Append('"');
  std::string nulls;
  // Values beyond the fields have no tag; a shorter list leaves the remaining fields unmentioned.
  std::size_t n = std::min(values.size(), fields.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Variant& v = values[i];
    if (v.is_empty()) continue;
    // In a modified row, leaving the field out would read back as unchanged, so its tag goes to
    // NULLS. With tags A, B, C and values empty, null, 5, the row gets a C attribute and NULLS
    // lists B, while A is not mentioned.
    if (v.is_null()) {
      if (state == RowState::kModified) nulls += (nulls.empty() ? "" : " ") + tags[i];
      continue;
    }
    out.Append(' ');
    out.Append(tags[i]);
    out.Append("=\"");
    if (!packet::AppendValue(out, fields[i].kind, v)) {
      throw DatabaseError(FormatMessage("Invalid value for field '%s'", fields[i].name));
    }
    out.Append('"');
  }
  if (!nulls.empty()) {
    out.Append(" NULLS=\"");
    out.Append(nulls);
    out.Append('"');
  }
  if (error) {
    out.Append(" ERRORMSG=\"");
    packet::AppendText(out, error->error_message);
    out.Append("\" ERRORINDEX=\"");
    packet::AppendInteger(out, error->error_index);
    out.Append('"');
  }
  out.Append("/>");
}

}  // namespace

DeltaPacket ReadDeltaPacket(std::span<const std::uint8_t> bytes) {
  packet::ParsedPacket parsed;
  packet::ParsePacket(bytes, kWhat, parsed);
  DeltaPacket delta;
  std::size_t row = 0;
  bool pending_original = false;  // the last change is a modification still without its changes
  DeltaRow current;
  for (pugi::xml_node node : parsed.rowdata.children()) {
    if (node.type() != pugi::node_element) ThrowRowError(row + 1, "text inside ROWDATA");
    if (++row > packet::kMaxRows) packet::ThrowPacketError(kWhat, "too many rows");
    // A fresh row each time, so the error text and index of the previous row cannot leak into this
    // one.
    current = DeltaRow();
    ReadRow(node, parsed, row, current);
    if (current.state == RowState::kModified) {
      if (!pending_original) ThrowRowError(row, "a modified row without its original row");
      // The original row just before this one appended the change, so the two rows become one
      // kModify change.
      DeltaChange& change = delta.changes.back();
      change.new_values = std::move(current.values);
      MoveError(current, change);
      pending_original = false;
      continue;
    }
    // The unpaired original is the row before this one, hence row - 1; after the loop it is the
    // last row itself.
    if (pending_original) ThrowRowError(row - 1, "an original row without its modified row");
    DeltaChange& change = delta.changes.emplace_back();
    switch (current.state) {
      case RowState::kOriginal:
        change.kind = ChangeKind::kModify;
        change.old_values = std::move(current.values);
        pending_original = true;
        break;
      case RowState::kDeleted:
        change.kind = ChangeKind::kDelete;
        change.old_values = std::move(current.values);
        break;
      default:
        change.kind = ChangeKind::kInsert;
        change.new_values = std::move(current.values);
        break;
    }
    MoveError(current, change);
  }
  if (pending_original) ThrowRowError(row, "an original row without its modified row");
  // Moved last, because ReadRow uses parsed.fields for every row.
  delta.fields = std::move(parsed.fields);
  return delta;
}

ByteArray WriteDeltaPacket(const DeltaPacket& delta) {
  std::vector<std::string> tags = packet::AssignRowTags(delta.fields);
  packet::PacketBuffer out;
  packet::AppendPacketHead(out, delta.fields, tags);
  for (const DeltaChange& change : delta.changes) {
    // Error attributes are written only for an index of zero or more; for a modification they go
    // on the modified row.
    const DeltaChange* error = change.error_index >= 0 ? &change : nullptr;
    switch (change.kind) {
      case ChangeKind::kInsert:
        AppendRow(out, delta.fields, tags, RowState::kInserted, change.new_values, error);
        break;
      case ChangeKind::kDelete:
        AppendRow(out, delta.fields, tags, RowState::kDeleted, change.old_values, error);
        break;
      case ChangeKind::kModify:
        AppendRow(out, delta.fields, tags, RowState::kOriginal, change.old_values, nullptr);
        AppendRow(out, delta.fields, tags, RowState::kModified, change.new_values, error);
        break;
    }
  }
  packet::AppendPacketTail(out);
  return out.Release();
}

}  // namespace dravel
