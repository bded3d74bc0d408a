// The numbered archive and restore over the real server on PostgreSQL: the
// demo built by dravel-demo --postgres in the test run's cluster (databases
// of the test's own), the real Dravel5 on the demo's role of least privilege,
// a real client's "+1" and "-1", and the eight tables read through libpq.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_cluster.h"
#include "server_harness.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace dravel::test_support {
namespace {

namespace fs = std::filesystem;

struct ArchivedTable {
  const char* database;  // "db" or "dbu"
  const char* name;
};
constexpr ArchivedTable kArchived[] = {{"db", "b0"},   {"dbu", "rasp1"}, {"dbu", "rasp2"}, {"dbu", "rasp3"},
                                       {"dbu", "u90"}, {"dbu", "u91"},   {"dbu", "dsngr"}, {"dbu", "aud"}};

using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;

PgConn Connect(const std::string& conninfo) {
  PgConn conn(PQconnectdb(conninfo.c_str()), &PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
  return conn;
}

// The first value of the first row of `sql` (empty for none or NULL).
std::string ValueOf(PGconn* conn, const std::string& sql) {
  std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, sql.c_str()), &PQclear);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    throw std::runtime_error(std::string(PQerrorMessage(conn)) + " in " + sql);
  }
  return PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : std::string();
}

class PostgresArchiveServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string suffix = std::to_string(getpid());
    names_ = {"arc_db_" + suffix, "arc_dbu_" + suffix};
    const RunResult demo =
        test_support::Run({DRAVEL_DEMO_BINARY, "--postgres", admin_, "--db-name", names_[0], "--dbu-name", names_[1],
                           "--role", "arc_" + suffix, dir_.path().string()},
                          kProcessPatience);
    ASSERT_EQ(demo.exit_code, 0) << demo.out;
    db_ = std::make_unique<PgConn>(Connect(admin_ + " dbname=" + names_[0]));
    dbu_ = std::make_unique<PgConn>(Connect(admin_ + " dbname=" + names_[1]));
    // Started without --allow-superuser: the demo's role is one of least privilege.
    ChildOptions options;
    options.working_dir = dir_.path().string();
    options.stdout_file = (dir_.path() / "server.log").string();
    options.stderr_file = options.stdout_file;
    options.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{DRAVEL5_BINARY, "-ORBendPoint", "giop:tcp:127.0.0.1:0"}, options);
    const fs::path ior_file = dir_.path() / "Dravel5.ior";
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::ifstream in(ior_file);
          return std::getline(in, ior_) && ior_.rfind("IOR:", 0) == 0 && ior_.back() != ':';
        },
        kProcessPatience))
        << "the server did not start: " << Log();
  }

  void TearDown() override {
    server_.reset();
    db_.reset();
    dbu_.reset();
    PgConn admin = Connect(admin_);
    for (const std::string& name : names_) {
      ValueOf(admin.get(), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }
  }

  std::string Log() const {
    std::ifstream in(dir_.path() / "server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  PGconn* On(const ArchivedTable& table) { return std::string(table.database) == "db" ? db_->get() : dbu_->get(); }

  // Each archived table's rows in `schema`, as one digest per table.
  std::vector<std::string> States(const std::string& schema) {
    std::vector<std::string> states;
    for (const ArchivedTable& t : kArchived) {
      states.push_back(ValueOf(On(t), "SELECT count(*) || ':' || coalesce(md5(string_agg(r::text, '|' ORDER BY "
                                      "r::text)), '') FROM " + schema + "." + t.name + " r"));
    }
    return states;
  }

  // A change in every working table: its first row gone.
  void ChangeWorkingTables() {
    for (const ArchivedTable& t : kArchived) {
      ValueOf(On(t), std::string("DELETE FROM public.") + t.name + " WHERE ctid = (SELECT min(ctid) FROM public." +
                         t.name + ")");
    }
  }

  std::string admin_ = ClusterConninfo();
  TempDir dir_{"dravel-pg-archive"};
  std::vector<std::string> names_;
  std::unique_ptr<PgConn> db_, dbu_;
  std::unique_ptr<ChildProcess> server_;
  std::string ior_;
};

TEST_F(PostgresArchiveServer, PlusOneArchivesTheEightTablesAndMinusOneRestoresThem) {
  ChangeWorkingTables();
  const auto working = States("public");
  const auto folder = States("archive_1");
  for (size_t i = 0; i < working.size(); ++i) ASSERT_NE(working[i], folder[i]) << kArchived[i].name;

  Client client(ior_);
  EXPECT_TRUE(client.Request("ProviderS0", "+1").is_empty()) << Log();
  EXPECT_EQ(States("archive_1"), working);
  EXPECT_EQ(States("public"), working);

  ChangeWorkingTables();
  ASSERT_NE(States("public"), working);
  EXPECT_TRUE(client.Request("ProviderS0", "-1").is_empty()) << Log();
  EXPECT_EQ(States("public"), working);
  EXPECT_EQ(States("archive_1"), working);
}

// Another server's request holds the archive lock of DBU's database: "+1"
// waits for it (pg_locks shows the wait), touches nothing meanwhile, and runs
// once it is free.
TEST_F(PostgresArchiveServer, ARequestWaitsForTheArchiveLockOfAnotherServer) {
  ChangeWorkingTables();
  const auto working = States("public");
  const auto folder = States("archive_1");
  PgConn other = Connect(admin_ + " dbname=" + names_[1]);
  const std::string key = "1146241366, hashtext('public')";
  ValueOf(other.get(), "SELECT pg_advisory_lock(" + key + ")::text");
  Client client(ior_);
  auto archived = std::async(std::launch::async, [&] { return client.Request("ProviderS0", "+1").is_empty(); });
  EXPECT_TRUE(WaitUntil(
      [&] {
        // In this database only: the cluster is shared with the tests beside this one.
        return ValueOf(dbu_->get(), "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                    "AND classid = 1146241366 AND database = "
                                    "(SELECT oid FROM pg_database WHERE datname = current_database())") == "1";
      },
      kProcessPatience));
  EXPECT_EQ(States("archive_1"), folder);
  ValueOf(other.get(), "SELECT pg_advisory_unlock(" + key + ")::text");
  ASSERT_EQ(archived.wait_for(kProcessPatience), std::future_status::ready);
  EXPECT_TRUE(archived.get()) << Log();
  EXPECT_EQ(States("archive_1"), working);
}

}  // namespace
}  // namespace dravel::test_support
