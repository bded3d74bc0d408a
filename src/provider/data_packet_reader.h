// Reads a data packet back into fields and rows (for clients and tests).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"

namespace dravel {

struct DataPacket {
  std::vector<FieldDef> fields;
  // One value per field; null where the row has no attribute for the field.
  // Kinds as packet::DecodeValue gives them.
  std::vector<std::vector<Variant>> rows;
};

// Throws DatabaseError "Invalid data packet: ..." for a malformed packet: bad
// XML, missing METADATA/FIELDS/ROWDATA, an attribute that names no field, a
// value that is no value of its field's kind.
DataPacket ReadDataPacket(std::span<const std::uint8_t> bytes);

}  // namespace dravel
