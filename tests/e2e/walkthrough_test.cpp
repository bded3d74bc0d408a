// The README's five-minute walkthrough, step by step, against the real
// server on the demo data: keep the two in step.
#include <gmock/gmock.h>

#include "client_run.h"
#include "platform/cp1251.h"
#include "server_harness.h"

namespace dravel::e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

class Walkthrough : public test_support::ServerTest {
 protected:
  // As the README has it: the server found through DRAVEL_SERVER.
  ClientRun Client(const std::vector<std::string>& args) {
    ClientRun run = RunClient(args, {{"DRAVEL_SERVER", work_dir().File("Dravel5.ior").string()}});
    EXPECT_EQ(run.exit_code, 0) << args[0] << ": " << run.err;
    return run;
  }
};

TEST_F(Walkthrough, FromTheReadme) {
  // 1. The providers.
  const auto providers = LinesOf(Client({"providers"}).out);
  ASSERT_EQ(providers.size(), 32u);
  EXPECT_EQ(providers.front(), "AdHocProvider");
  EXPECT_EQ(providers.back(), "ProvZikl");

  // 2. A table of rows (--table: the output is no terminal here).
  EXPECT_EQ(Client({"fetch", "Provider1", "--table"}).out,
            AsStoreNames("P0 | NAIM                            | SOKR\n") +
            "---+---------------------------------+-----\n"
            " 1 | Физико-математический факультет | ФМФ\n"
            " 2 | Экономический факультет         | ЭФ\n"
            " 3 | Факультет информатики           | ФИ\n"
            " 4 | Гуманитарный факультет          | ГФ\n"
            "(4 rows)\n");

  const auto students = LinesOf(
      Client({"fetch", "ProviderSTUDENT", "--fields", "FAM,IMA,GRUPPA", "--where", "GRUPPA=ПМ-11"}).out);
  ASSERT_GT(students.size(), 1u);
  EXPECT_EQ(students[0], AsStoreNames("FAM,IMA,GRUPPA"));
  for (std::size_t i = 1; i < students.size(); ++i) EXPECT_THAT(students[i], EndsWith(",ПМ-11"));

  // 3. An SQL text of our own, then CSV.
  EXPECT_EQ(Client({"sql", "Provider1", "SELECT P0, SOKR FROM S1 WHERE P0 >= 3 ORDER BY P0 DESC", "--", "fetch",
                    "Provider1"})
                .out,
            AsStoreNames("P0,SOKR\n") + "4,ГФ\n3,ФИ\n");

  // 4. Edit rows: change one, insert one, delete it again.
  EXPECT_EQ(Client({"update", "Provider1", "--where", "P0=2", "--set", "SOKR=ЭкФ", "--", "fetch", "Provider1",
                    "--where", "P0=2"})
                .out,
            "Provider1: 1 change applied\n" + AsStoreNames("P0,NAIM,SOKR\n") + "2,Экономический факультет,ЭкФ\n");
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT SOKR FROM S1 WHERE P0 = 2"), "ЭкФ");
  EXPECT_EQ(Client({"insert", "Provider1", "--set", "P0=5", "--set", "NAIM=Юридический факультет", "--set",
                    "SOKR=ЮФ"})
                .out,
            "Provider1: 1 change applied\n");
  EXPECT_EQ(work_dir().SqlValue("DB", "SELECT NAIM FROM S1 WHERE P0 = 5"), "Юридический факультет");
  EXPECT_EQ(Client({"delete", "Provider1", "--where", "P0=5"}).out, "Provider1: 1 change applied\n");
  EXPECT_EQ(work_dir().Count("DB", "S1"), 4);

  // 5. Announce a workstation; the log has its line.
  EXPECT_EQ(Client({"announce", "127.0.0.1", "--", "announce", "10.0.0.99", "--marked"}).out,
            "announced 127.0.0.1\nannounced 10.0.0.99 (marked)\n");
  const auto log = LinesOf(work_dir().Read("List.txt"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_THAT(log[0], EndsWith("  " + W1251("127.0.0.1/SRV Сервер, локальный клиент")));
  EXPECT_THAT(log[1], EndsWith("  ====10.0.0.99" + W1251("*******Не зарегистрирован!!!!!!!!")));
  EXPECT_GT(log[0].find("  "), 0u);  // a date comes first

  // 6. Archive, rebuild RASP2, restore: the archived rows come back.
  const int rasp2_rows = work_dir().Count("DBU", "RASP2");
  ASSERT_GT(rasp2_rows, 2);
  EXPECT_EQ(Client({"archive", "1"}).out, "archived into folder 1\n");
  EXPECT_EQ(Client({"rebuild", "1:101", "2:102", "--", "fetch", "ProvSTUDUSP", "--fields", "STUD,DISC"}).out,
            "rebuilt with 2 rows\n" + AsStoreNames("STUD,DISC\n") + "1,101\n2,102\n");
  EXPECT_EQ(work_dir().Count("DBU", "RASP2"), 2);
  EXPECT_EQ(Client({"restore", "1"}).out, "restored from folder 1\n");
  EXPECT_EQ(work_dir().Count("DBU", "RASP2"), rasp2_rows);
  EXPECT_EQ(LinesOf(Client({"fetch", "ProvSTUDUSP"}).out).size(), 1u + rasp2_rows);
}

}  // namespace
}  // namespace dravel::e2e
