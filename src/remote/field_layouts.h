// The fixed field lists of AdHocQuery (table B0, 111 fields) and QueryFIN
// (table FIN, 22 fields), in declaration order. Clients see exactly these
// fields from the two providers, whatever the result's column order.
#pragma once

#include <string>
#include <vector>

#include "engine/field_def.h"

namespace dravel {

const std::vector<FieldDef>& AdHocQueryFields();
const std::vector<FieldDef>& QueryFinFields();

// A declared field's object name: its query's name followed by the field's ("AdHocQueryP0").
inline std::string FieldObjectName(const std::string& query, const FieldDef& field) { return query + field.name; }

}  // namespace dravel
