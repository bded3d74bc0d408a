// Delta packets: the inserted, deleted and modified rows a client sends back.
// The layout is that of a data packet whose ROW elements carry a RowState:
//   <ROW RowState="4" .../>           an inserted row (absent fields are null)
//   <ROW RowState="2" .../>           a deleted row, as it was (absent = null)
//   <ROW RowState="1" .../>           the original of a modified row (absent = null),
//   <ROW RowState="8" ... NULLS="A B"/>   directly followed by its changes: only
//                                     the changed fields; NULLS lists the tags of
//                                     fields set to null
// An error packet (the result of applying) has the same layout; the rows of
// each failed change carry ERRORMSG (the failure's text) and ERRORINDEX (the
// change's position in the delta, from 0) on the row with the change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel {

enum class ChangeKind { kInsert, kDelete, kModify };

struct DeltaChange {
  ChangeKind kind = ChangeKind::kInsert;
  // kDelete, kModify: the row as the client read it, one value per field,
  // null where absent. kInsert: empty.
  std::vector<Variant> old_values;
  // kInsert: the new row, null where absent. kModify: the new value of each
  // changed field, null for a field set to null, empty (Variant()) for an
  // unchanged one. kDelete: empty.
  std::vector<Variant> new_values;
  // Error packets only: the failure and the change's position in its delta.
  std::string error_message;  // Windows-1251
  int error_index = -1;       // -1: no error
};

struct DeltaPacket {
  std::vector<FieldDef> fields;
  std::vector<DeltaChange> changes;
};

// Parses a delta (or error) packet. Throws DatabaseError "Invalid delta
// packet: ..." and returns nothing for: bad XML; no DATAPACKET, METADATA,
// FIELDS or ROWDATA; an unknown field type; an attribute that names no field;
// a field given twice; a value that is no value of its field's kind; a
// missing or unknown RowState; an original row not followed by its modified
// row, or a modified row without its original; NULLS outside a modified row
// or naming an unknown or also-given field; more than packet::kMaxRows rows
// or packet::kMaxFields fields; elements inside ROWDATA other than ROW, or
// inside a ROW.
DeltaPacket ReadDeltaPacket(std::span<const std::uint8_t> bytes);

// Writes `delta` in the layout above (with ERRORMSG and ERRORINDEX for the
// changes whose error_index is not -1). Throws DatabaseError "Invalid value
// for field '%s'" for a value that has no form of its field's kind.
ByteArray WriteDeltaPacket(const DeltaPacket& delta);

}  // namespace dravel
