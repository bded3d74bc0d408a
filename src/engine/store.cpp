/*
 * Chooses the store by the location text alone: a PostgreSQL location is passed on whole, anything
 * else becomes a database file path.
 */
#include "engine/store.h"

#include "engine/connection.h"
#include "engine/pg_connection.h"
#include "engine/storage.h"

namespace dravel {

std::unique_ptr<StoreConnection> OpenStore(std::string_view location) {
  if (IsPostgresLocation(location)) return std::make_unique<PgConnection>(std::string(location));
  return std::make_unique<Connection>(DatabaseFileOf(location));
}

}  // namespace dravel
