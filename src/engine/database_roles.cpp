/*
 * Opens one connection per PostgreSQL alias, in the order of the configuration, and turns the
 * first role's non-empty excess text into the error that ends the check.
 */
#include "engine/database_roles.h"

#include "engine/engine_config.h"
#include "engine/pg_connection.h"
#include "engine/storage.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {

void RefusePrivilegedRoles() {
  std::vector<EngineConfig::Alias> aliases;
  try {
    aliases = EngineConfig::Aliases();
  } catch (const Error&) {
    return;  // no aliases to check: their first use reports the file
  }
  for (const EngineConfig::Alias& alias : aliases) {
    if (!IsPostgresLocation(alias.directory)) continue;
    // Scoped to one pass of the loop, so no two of these connections are held at once.
    PgConnection connection(alias.directory);
    PgConnection::RolePrivileges role = connection.Role();
    if (role.excess.empty()) continue;
    throw DatabaseError(FormatMessage(
        "Database %s: the role %s %s; the server does not run on such a role unless started with --allow-superuser",
        {alias.name, Utf8ToCp1251(role.name), role.excess}));
  }
}

}  // namespace dravel
