// The server runs on PostgreSQL roles of least privilege: a role that is a
// superuser, may create roles, or may read or write the server's files or
// run its programs could do far more than the records need (see
// docs/OPERATIONS.md for the grants it does need).
#pragma once

namespace dravel {

// Connects to the database of every alias that names a PostgreSQL one and
// throws DatabaseError for the first whose role has such a privilege:
// "Database DB: the role dravel is a superuser; the server does not run on
// such a role unless started with --allow-superuser". Aliases of SQLite
// directories pass, and so does an engine.conf that cannot be loaded (each
// use of an alias reports it). Throws the errors of connecting too.
void RefusePrivilegedRoles();

}  // namespace dravel
