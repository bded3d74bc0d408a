// Two servers on one PostgreSQL database asked for the same archive ("+1")
// at once: both wait for the folder's lock in the database, run one after
// the other, and leave every one of the eight tables of the archive folder
// whole, equal to the working table.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <string>
#include <vector>

#include "many_servers.h"
#include "server_harness.h"

namespace dravel::e2e {
namespace {

struct ArchivedTable {
  const char* alias;
  const char* name;
};
constexpr std::array<ArchivedTable, 8> kArchived = {{{"DB", "b0"},
                                                     {"DBU", "rasp1"},
                                                     {"DBU", "rasp2"},
                                                     {"DBU", "rasp3"},
                                                     {"DBU", "u90"},
                                                     {"DBU", "u91"},
                                                     {"DBU", "dsngr"},
                                                     {"DBU", "aud"}}};
// The class of the archive's advisory locks (docs/OPERATIONS.md), one lock per
// database and folder.
constexpr char kLockClass[] = "1146241366";

class ConcurrentArchiveTest : public ManyServersTest {
 protected:
  // Each table's rows in `schema`: its count and a digest of its rows.
  std::vector<std::string> States(const std::string& schema) const {
    std::vector<std::string> states;
    for (const ArchivedTable& t : kArchived) {
      states.push_back(Sql(t.alias, "SELECT count(*) || ':' || coalesce(md5(string_agg(r::text, '|' ORDER BY "
                                    "r::text)), '') FROM " + schema + "." + t.name + " r")
                           .at(0)
                           .at(0)
                           .value());
    }
    return states;
  }
  // Requests waiting for an archive's lock in this test's two databases; the
  // cluster is shared with the tests that run beside this one.
  int LockWaiters() const {
    return std::stoi(Sql("DB", std::string("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                           "AND classid = ") + kLockClass +
                                   " AND database IN (SELECT oid FROM pg_database WHERE datname IN ('" +
                                   postgres_->database("DB") + "', '" + postgres_->database("DBU") + "'))")
                         .at(0)
                         .at(0)
                         .value());
  }
};

TEST_P(ConcurrentArchiveTest, ArchivesStartedOnBothServersRunOneAfterTheOtherAndLeaveEveryTableWhole) {
  // Every working table differs from the folder: its first row gone.
  for (const ArchivedTable& t : kArchived) {
    Sql(t.alias, std::string("DELETE FROM public.") + t.name + " WHERE ctid = (SELECT min(ctid) FROM public." +
                     t.name + ")");
  }
  const std::vector<std::string> working = States("public");
  const std::vector<std::string> folder = States("archive_1");
  for (std::size_t i = 0; i < working.size(); ++i) ASSERT_NE(working[i], folder[i]) << kArchived[i].name;

  // The folder's lock of DBU held beside the servers, so that both requests
  // are under way before either can run.
  PgSession holder(postgres_->database("DBU"));
  holder.Sql(std::string("SELECT pg_advisory_lock(") + kLockClass + ", hashtext('public'))");
  test_support::Client first(server(0).corbaloc()), second(server(1).corbaloc());
  auto archive = [](test_support::Client& client) {
    return std::async(std::launch::async, [&client] { return client.Request("ProviderS0", "+1").is_empty(); });
  };
  std::future<bool> on_first = archive(first), on_second = archive(second);
  // Both wait: one for the lock held here, the other for it or for the
  // lock the first took meanwhile.
  EXPECT_TRUE(test_support::WaitUntil([&] { return LockWaiters() == 2; }, test_support::kProcessPatience));
  EXPECT_EQ(States("archive_1"), folder);
  holder.Sql(std::string("SELECT pg_advisory_unlock(") + kLockClass + ", hashtext('public'))");

  ASSERT_EQ(on_first.wait_for(test_support::kProcessPatience), std::future_status::ready);
  ASSERT_EQ(on_second.wait_for(test_support::kProcessPatience), std::future_status::ready);
  EXPECT_TRUE(on_first.get());
  EXPECT_TRUE(on_second.get());
  EXPECT_EQ(States("archive_1"), working);
  EXPECT_EQ(States("public"), working);
  EXPECT_EQ(LockWaiters(), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentArchiveTest, ::testing::Values(Store::kPostgres), StoreName);

}  // namespace
}  // namespace dravel::e2e
