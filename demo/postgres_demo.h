// The demo on PostgreSQL: the two databases on a server, a role of least
// privilege for the Dravel5 server, and a working directory whose engine.conf
// connects as that role.
#pragma once

#include <filesystem>
#include <string>

namespace dravel::demo {

struct PostgresDemo {
  std::string admin;  // libpq connection string or URI of a role that may create databases and roles
  std::string db_name = "dravel_db";
  std::string dbu_name = "dravel_dbu";
  std::string role = "dravel";
};

// Creates the databases `db_name` and `dbu_name` anew (dropping former
// ones), the role when missing (LOGIN only) with the grants of
// docs/OPERATIONS.md, fills them with the demo's tables and rows, and writes
// the working directory `dir` as BuildDemo does, except that engine.conf names
// the two databases, to be reached as `role` on the admin's server. Archive
// folder 1 of each database is its schema "archive_1" with the archived
// tables (B0 in DB; RASP1, RASP2, RASP3, U90, U91, DSNGR and aud in DBU),
// filled as the SQLite demo fills DB/1/ and DBU/1/. Throws Error.
void BuildPostgresDemo(const PostgresDemo& demo, const std::filesystem::path& dir, int b0_rows);

}  // namespace dravel::demo
