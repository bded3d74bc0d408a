// The fixed field lists of AdHocQuery (table B0, 111 fields) and QueryFIN
// (table FIN, 22 fields), in declaration order. Clients see exactly these
// fields from the two providers, whatever the result's column order.
#pragma once

#include <vector>

#include "engine/field_def.h"

namespace dravel {

const std::vector<FieldDef>& AdHocQueryFields();
const std::vector<FieldDef>& QueryFinFields();

}  // namespace dravel
