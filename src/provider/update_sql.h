// The SQL statement that applies one change of a delta packet to its table
// (update mode "where all").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/field_def.h"
#include "platform/variant.h"
#include "provider/delta_packet.h"
#include "provider/update_target.h"

namespace dravel {

struct UpdateStatement {
  std::string sql;                // Windows-1251, "?" for each value
  std::vector<Variant> values;    // bound to the markers in order
  std::vector<FieldKind> kinds;   // the kind of the field behind each value
};

// The statement for `change`:
//   insert  INSERT INTO "T" ("a", ...) VALUES (?, ...) with every writable
//           field that has a value (a null one is left to the column's
//           default); INSERT INTO "T" DEFAULT VALUES when none has
//   modify  UPDATE "T" SET "a" = ?, ... WHERE <old values> with the changed
//           writable fields only
//   delete  DELETE FROM "T" WHERE <old values>
// <old values> locates the row by every field that is a column of the table
// and not a blob: "c" = ? with the old value, or "c" IS NULL.
// Writable: a column of the table, neither read-only nor auto-increment.
// Nullopt for a modification that changes no writable field (nothing to do).
// Throws Error for a change it must not run: a modification or delete whose
// row no column locates (it would touch every row), an insert into a table
// none of the fields reaches, a modification made only to fields that reach
// no column of the table.
std::optional<UpdateStatement> BuildUpdateStatement(const UpdateTarget& target, const std::vector<FieldDef>& fields,
                                                    const DeltaChange& change);

}  // namespace dravel
