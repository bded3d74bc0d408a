// dravel-demo: builds a working directory for the server with sample data.
//
//   dravel-demo [--b0-rows N] DIR
//   dravel-demo --empty DIR
//   dravel-demo --postgres CONNINFO [--db-name NAME] [--dbu-name NAME] [--role NAME] [--b0-rows N] DIR
//
// See demo_builder.h for what DIR receives. --b0-rows sets the number of
// rows of B0 (default 60), for benchmarks. --empty makes what is missing of a
// working directory without rows instead (empty_builder.h): the package's
// installation runs it. --postgres puts the databases on a PostgreSQL server
// instead (postgres_demo.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo_builder.h"
#include "empty_builder.h"
#include "postgres_demo.h"
#include "platform/cp1251.h"

namespace {

constexpr char kUsage[] =
    "usage: dravel-demo [--b0-rows N] DIR\n"
    "       dravel-demo --empty DIR\n"
    "       dravel-demo --postgres CONNINFO [--db-name NAME] [--dbu-name NAME] [--role NAME] [--b0-rows N] DIR\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "\n"
      "Makes DIR a working directory for the Dravel5 server: dir.txt, engine.conf,\n"
      "Registr.txt, List.txt and the databases DB/ and DBU/ with archive folder 1\n"
      "of each. The tables hold sample data; databases already in DIR are replaced.\n"
      "\n"
      "Options:\n"
      "  --b0-rows N   N rows of sample data in B0 (default 60)\n"
      "  --empty       make only what is missing in DIR, every table without rows;\n"
      "                existing files and databases stay as they are\n"
      "  --postgres CONNINFO\n"
      "                the databases on PostgreSQL: connects with CONNINFO (a libpq\n"
      "                connection string or URI of a role that may create databases\n"
      "                and roles), creates the databases anew and the server's role,\n"
      "                and writes an engine.conf that connects as that role\n"
      "  --db-name NAME, --dbu-name NAME\n"
      "                the databases' names (default dravel_db, dravel_dbu)\n"
      "  --role NAME   the server's role (default dravel)\n"
      "  -h, --help    print this text and exit\n",
      stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int b0_rows = 60;
  bool rows_given = false;
  bool empty = false;
  std::string target;
  dravel::demo::PostgresDemo postgres;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string* setting = arg == "--postgres"   ? &postgres.admin
                           : arg == "--db-name"  ? &postgres.db_name
                           : arg == "--dbu-name" ? &postgres.dbu_name
                           : arg == "--role"     ? &postgres.role
                                                 : nullptr;
    if (setting != nullptr) {
      if (i + 1 >= argc) return Usage();
      *setting = argv[++i];
      continue;
    }
    if (arg == "--b0-rows" && i + 1 < argc) {
      b0_rows = std::atoi(argv[++i]);
      rows_given = true;
      if (b0_rows < 1) return Usage();
    } else if (arg == "--help" || arg == "-h") {
      return Help();
    } else if (arg == "--empty") {
      empty = true;
    } else if (target.empty() && arg.rfind("--", 0) != 0) {
      target = arg;
    } else {
      return Usage();
    }
  }
  if (target.empty() || (empty && (rows_given || !postgres.admin.empty()))) return Usage();
  try {
    if (empty) {
      dravel::demo::BuildEmpty(target);
      std::printf("dravel-demo: %s ready (no rows)\n", target.c_str());
      return 0;
    }
    auto started = std::chrono::steady_clock::now();
    if (postgres.admin.empty()) {
      dravel::demo::BuildDemo(target, b0_rows);
    } else {
      dravel::demo::BuildPostgresDemo(postgres, target, b0_rows);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("dravel-demo: %s ready (B0: %d rows) in %.1f s\n", target.c_str(), b0_rows, seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dravel-demo: %s\n", dravel::Cp1251ToUtf8(e.what()).c_str());
    return 1;
  }
}
