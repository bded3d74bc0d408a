#include "postgres_demo.h"

#include <algorithm>

#include "demo_builder.h"
#include "demo_tables.h"
#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/quote_identifier.h"
#include "engine/session.h"
#include "engine/storage.h"
#include "engine/table_archive.h"
#include "platform/errors.h"
#include "working_texts.h"

namespace dravel::demo {
namespace {

constexpr char kAdmin[] = "ADMIN";

bool RoleExists(Session& session, const std::string& role) {
  Query query(session, "Roles");
  query.set_database_name(kAdmin);
  query.SetSqlText("SELECT 1 FROM pg_roles WHERE rolname = :role");
  query.params().SetValue("role", Variant::String(role));
  query.Open();
  return !query.eof();
}

// Archive folder 1 of each database: the schema beside "public".
const std::string kArchiveSchema = ArchiveSchemaName("public", 1);

// Another builder on the same server may create the role at the same moment
// (the tests build many demos at once): losing that race is no failure.
void CreateRoleWhenMissing(Session& session, const std::string& role) {
  if (RoleExists(session, role)) return;
  try {
    session.Execute(kAdmin, "CREATE ROLE " + QuoteIdentifier(role) + " LOGIN");
  } catch (const Error&) {
    if (!RoleExists(session, role)) throw;
  }
}

// The grants of docs/OPERATIONS.md, run as the new database's owner before
// its tables exist, so that the default privileges cover them; with them
// the schema of archive folder 1, whose tables the role reads and writes.
void Grant(Session& session, const std::string& alias, const std::string& database, const std::string& role) {
  const std::string r = QuoteIdentifier(role), d = QuoteIdentifier(database), a = QuoteIdentifier(kArchiveSchema);
  for (const std::string& sql :
       {"REVOKE ALL ON DATABASE " + d + " FROM PUBLIC", "GRANT CONNECT ON DATABASE " + d + " TO " + r,
        std::string("REVOKE CREATE ON SCHEMA public FROM PUBLIC"), "GRANT USAGE ON SCHEMA public TO " + r,
        "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " + r,
        "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO " + r,
        "CREATE SCHEMA " + a, "GRANT USAGE ON SCHEMA " + a + " TO " + r,
        "ALTER DEFAULT PRIVILEGES IN SCHEMA " + a + " GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " + r}) {
    session.Execute(alias, sql);
  }
}

// The connection string of the archive folder's schema of `location`.
std::string InArchiveSchema(const std::string& location) {
  return PostgresLocationWith(location, {{"options", "-c search_path=" + kArchiveSchema}});
}

}  // namespace

void BuildPostgresDemo(const PostgresDemo& demo, const std::filesystem::path& target, int b0_rows) {
  if (!IsPostgresLocation(demo.admin)) throw Error("not a PostgreSQL connection string: " + demo.admin);
  std::filesystem::path dir = std::filesystem::absolute(target).lexically_normal();
  std::filesystem::create_directories(dir / "DB");
  std::filesystem::create_directories(dir / "DBU");
  const std::string db_admin = PostgresLocationWith(demo.admin, {{"dbname", demo.db_name}});
  const std::string dbu_admin = PostgresLocationWith(demo.admin, {{"dbname", demo.dbu_name}});
  EngineConfig::SetAliases({{kAdmin, demo.admin},
                            {"DB", db_admin},
                            {"DBU", dbu_admin},
                            {"DB1", InArchiveSchema(db_admin)},
                            {"DBU1", InArchiveSchema(dbu_admin)}});
  {
    Session admin("DemoAdmin");
    for (const std::string& database : {demo.db_name, demo.dbu_name}) {
      admin.Execute(kAdmin, "DROP DATABASE IF EXISTS " + QuoteIdentifier(database) + " WITH (FORCE)");
      admin.Execute(kAdmin, "CREATE DATABASE " + QuoteIdentifier(database) + " ENCODING 'UTF8' TEMPLATE template0");
    }
    CreateRoleWhenMissing(admin, demo.role);
  }
  {
    Session session("Demo");
    Grant(session, "DB", demo.db_name, demo.role);
    Grant(session, "DBU", demo.dbu_name, demo.role);
    Rng rng(20240901);
    session.FillFresh("DB", [&] { FillDb(session, "DB", b0_rows, rng); });
    session.FillFresh("DBU", [&] { FillDbu(session, "DBU", rng); });
    session.FillFresh("DB1", [&] { FillDbArchive(session, "DB1", std::min(b0_rows, 60), rng); });
    session.FillFresh("DBU1", [&] { FillDbuArchive(session, "DBU1", rng); });
  }
  EngineConfig::Reset();
  WriteWorkingTexts(dir, {"# Database aliases of the engine: ALIAS=PostgreSQL connection string.",
                          "DB=" + PostgresLocationWith(demo.admin, {{"dbname", demo.db_name}, {"user", demo.role}}),
                          "DBU=" + PostgresLocationWith(demo.admin, {{"dbname", demo.dbu_name}, {"user", demo.role}})});
}

}  // namespace dravel::demo
