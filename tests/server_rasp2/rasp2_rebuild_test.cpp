// "_" requests on ProvSTUDUSP over the real server: the rows of the query's
// result set replaced by one row per packed number pair, or nothing changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server_harness.h"

namespace dravel::test_support {
namespace {

using Rows = std::vector<std::string>;

class Rasp2Test : public ServerTest {
 protected:
  // The table's rows in order, each as its values separated by blanks, "-"
  // for null. The order is the one a plain SELECT reads them in: the rowid on
  // SQLite, the place in the table's pages (ctid) on PostgreSQL.
  Rows TableRows(const std::string& table = "RASP2") {
    Rows out;
    const std::string order = work_dir().postgres() ? " ORDER BY ctid" : " ORDER BY rowid";
    for (const SqlRow& row : work_dir().Sql("DBU", "SELECT * FROM " + table + order)) {
      std::string line;
      for (const auto& value : row) line += (line.empty() ? "" : " ") + value.value_or("-");
      out.push_back(line);
    }
    return out;
  }
  // The row a pair appends to RASP2: the two numbers, the rest as a fresh
  // row has them.
  static std::string PairRow(int a, int b) { return std::to_string(a) + " " + std::to_string(b) + " - - -"; }

  Variant Send(const std::string& text) { return client_.Request("ProvSTUDUSP", text); }

  Client client_{server()};
};

TEST_F(Rasp2Test, UnderscoreAloneOrACountOfZeroEmptiesTheResultSet) {
  for (const char* text : {"_", "_  ", "_ 0 000001000002", "_00000001000002", "_0", "_\t\t"}) {
    SCOPED_TRACE(text);
    work_dir().Sql("DBU", "INSERT INTO RASP2 (STUD, DISC) VALUES (9, 9), (8, 8)");
    ASSERT_GT(work_dir().Count("DBU", "RASP2"), 0);
    EXPECT_TRUE(Send(text).is_empty());
    EXPECT_EQ(work_dir().Count("DBU", "RASP2"), 0);
  }
}

TEST_F(Rasp2Test, PairsAreReadByTheirPositionsAndSkippedWhenANumberIsZero) {
  struct Case {
    std::string text;
    Rows rows;
  };
  const std::string five_pairs = "000001000002000003000004000005000006000007000008000009000010";
  const Rows five_rows = {PairRow(1, 2), PairRow(3, 4), PairRow(5, 6), PairRow(7, 8), PairRow(9, 10)};
  const Case cases[] = {
      {"_03000001000002", {PairRow(1, 2)}},  // the missing pairs read 0
      {"_03000000000002      000003000004000005", {PairRow(4, 5)}},
      {"_02  1234  5678999999   42 ", {PairRow(1234, 5678), PairRow(999999, 42)}},
      {"_01000001000002 and more", {PairRow(1, 2)}},
      {"_01000001000002000003000004", {PairRow(1, 2)}},  // a pair past the count
      {"_ 5" + five_pairs, five_rows},
      {"_5 " + five_pairs, five_rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(Send(c.text).is_empty());
    EXPECT_EQ(TableRows(), c.rows);
  }
}

TEST_F(Rasp2Test, AnOpenQueryIsEmptiedFromItsCurrentRowOn) {
  const Rows before = TableRows();
  ASSERT_GT(before.size(), 3u);
  ASSERT_EQ(client_.Fetch("ProvSTUDUSP", 2).recs_out, 2);  // the query stays open on row 3

  EXPECT_TRUE(Send("_01000007000008").is_empty());

  EXPECT_EQ(TableRows(), (Rows{before[0], before[1], PairRow(7, 8)}));
}

TEST_F(Rasp2Test, AnOpenQueryIsRebuiltAfterAnotherClientHasWrittenMeanwhile) {
  const Rows before = TableRows();
  ASSERT_GT(before.size(), 3u);
  ASSERT_EQ(client_.Fetch("ProvSTUDUSP", 2).recs_out, 2);
  // The open query began before this row came; the rebuild deletes its own
  // rows from the current one on and leaves the newcomer.
  work_dir().Sql("DBU", "INSERT INTO RASP2 (STUD, DISC) VALUES (77, 77)");

  EXPECT_TRUE(Send("_01000007000008").is_empty());

  EXPECT_EQ(TableRows(), (Rows{before[0], before[1], "77 77 - - -", PairRow(7, 8)}));
}

TEST_F(Rasp2Test, ASuccessLeavesTheQueryClosedSoTheNextFetchRunsTheTextAgain) {
  ASSERT_EQ(client_.Fetch("ProvSTUDUSP", 2).recs_out, 2);
  EXPECT_TRUE(Send("_02000001000002000003000004").is_empty());
  // Read from the start: the two rows before the open query's row, then the new ones.
  const Fetched after = client_.Fetch("ProvSTUDUSP");
  ASSERT_EQ(after.recs_out, 4);
  EXPECT_EQ(after.Value(2, "STUD"), Variant::Integer(1));
  EXPECT_EQ(after.Value(3, "DISC"), Variant::Integer(4));
}

TEST_F(Rasp2Test, AReplacedTextRebuildsTheRowsAndTableBehindIt) {
  // A filter: only its rows go.
  const Rows before = TableRows();
  const int fives = work_dir().Count("DBU", "RASP2 WHERE OCENKA = 5");
  ASSERT_GT(fives, 0);
  Send("SELECT * FROM RASP2 WHERE OCENKA = 5");
  EXPECT_TRUE(Send("_01000007000008").is_empty());
  EXPECT_EQ(work_dir().Count("DBU", "RASP2 WHERE OCENKA = 5"), 0);
  EXPECT_EQ(work_dir().Count("DBU", "RASP2"), static_cast<int>(before.size()) - fives + 1);
  EXPECT_EQ(TableRows().back(), PairRow(7, 8));

  // Another table: RASP2 is not touched.
  const Rows rasp2 = TableRows();
  Send("SELECT * FROM Rasp3");
  EXPECT_TRUE(Send("_01000001000002").is_empty());
  EXPECT_EQ(TableRows("Rasp3"), Rows{"1 2 - - - -"});
  EXPECT_EQ(TableRows(), rasp2);
}

TEST_F(Rasp2Test, AFieldThatDoesNotConvertFailsAndChangesNothing) {
  const Rows before = TableRows();
  for (const char* text : {"_01000000 12 34",                  // the second number, though the first is 0
                           "_02000001000002abcdef000003",      // after a good pair
                           "_01-00001000002", "_x1", "_1 x"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(FailsOnServer([&] { Send(text); }));
    EXPECT_EQ(TableRows(), before);
  }
}

TEST_F(Rasp2Test, AResultOfFewerThanFiveFieldsFailsAndChangesNothing) {
  const Rows before = TableRows();
  Send("SELECT STUD, DISC, OCENKA, DATA FROM RASP2");
  EXPECT_TRUE(FailsOnServer([&] { Send("_01000001000002"); }));
  EXPECT_EQ(TableRows(), before);
}

TEST_F(Rasp2Test, AReadOnlyResultFailsAndChangesNothing) {
  work_dir().Sql("DBU", "CREATE VIEW V_RASP2 AS SELECT * FROM RASP2");
  const Rows before = TableRows();
  for (const char* query : {"SELECT * FROM V_RASP2", "SELECT STUD + 0 AS S, DISC, OCENKA, DATA, PRIM FROM RASP2",
                            "SELECT DISTINCT * FROM RASP2", "SELECT R.* FROM RASP2 R, Rasp1 Z WHERE R.DISC = Z.ZIKL"}) {
    for (const char* text : {"_", "_01000001000002"}) {
      SCOPED_TRACE(std::string(query) + " / " + text);
      Send(query);
      EXPECT_TRUE(FailsOnServer([&] { Send(text); }));
      EXPECT_EQ(TableRows(), before);
    }
  }
}

}  // namespace
}  // namespace dravel::test_support
