// Deleting and appending rows through a live query.
#include <gtest/gtest.h>

#include "engine/query.h"
#include "engine/session.h"
#include "engine_fixture.h"
#include "error_of.h"
#include "platform/errors.h"

namespace dravel {
namespace {

using test_support::ErrorOf;

// Gives a test a session of its own on DBU and a table RASP2 of three rows. Column C has the
// default 'new', which lets a test tell a column that was left out of an insert (it reads 'new')
// from one that was set to null.
class CursorEditTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    session_ = std::make_unique<Session>();
    session_->Execute("DBU",
                      "CREATE TABLE RASP2 (A INTEGER, B INTEGER, C VARCHAR(10) DEFAULT 'new', D FLOAT, E DATE, "
                      "F INTEGER)");
    session_->Execute("DBU", "INSERT INTO RASP2 (A, B) VALUES (1, 10), (2, 20), (3, 30)");
  }

  // Returns the query unopened, so a test can choose when the rows are read. The name given here
  // is the prefix of the error texts expected below.
  std::unique_ptr<Query> Make(const std::string& sql, bool live = true) {
    auto q = std::make_unique<Query>(*session_, "QuerySTUDUSP");
    q->set_database_name("DBU");
    q->set_request_live(live);
    q->SetSqlText(sql);
    return q;
  }

  // Reads the table through a RawDb on the database file, not through the session under test. A
  // row reads A/B/C with a dash for null, as in "1/10/new", and rows are joined by spaces in rowid
  // order. An empty table gives an empty string.
  std::string Rows(const std::string& sql = "SELECT group_concat(ifnull(A, '-') || '/' || ifnull(B, '-') || '/' || ifnull(C, '-'), ' ') "
                                            "FROM (SELECT * FROM RASP2 ORDER BY rowid)") {
    testing::RawDb raw(DbuFile());
    return raw.Text(sql);
  }

  std::unique_ptr<Session> session_;
};

TEST_F(CursorEditTest, DeleteStandsOnTheNextRowUntilEof) {
  auto q = Make("SELECT * FROM RASP2");
  q->Open();
  // There is no Next between the calls: deleting the row A = 1 leaves the cursor on A = 2, and two
  // more deletions empty the result.
  q->Delete();
  ASSERT_FALSE(q->eof());
  EXPECT_EQ(q->value(0), Variant::Integer(2));
  q->Delete();
  q->Delete();
  EXPECT_TRUE(q->eof());
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Delete(); }),
            "QuerySTUDUSP: Cannot perform this operation on an empty dataset");
}

TEST_F(CursorEditTest, DeletionStartsAtTheCurrentRowAndKeepsToTheResult) {
  // The result is 3, 2. Row 3 was passed before the deletion began and row 1 was never in the
  // result, so both must survive the loop.
  auto q = Make("SELECT * FROM RASP2 R WHERE A >= 2 ORDER BY A DESC");
  q->Open();
  q->Next();  // stands on A = 2
  while (!q->eof()) q->Delete();
  EXPECT_EQ(Rows(), "1/10/new 3/30/new");
}

TEST_F(CursorEditTest, AppendAssignsInFieldOrderAndLeavesUnassignedFieldsToTheirDefaults) {
  auto q = Make("SELECT * FROM RASP2");
  q->Open();
  while (!q->eof()) q->Delete();
  // Variant() leaves a column out of the insert, so C takes its default 'new', while
  // Variant::Null() in the next call stores a null and C reads as a dash. An empty list still adds
  // a row, "-/-/new".
  q->AppendRecord({Variant::Integer(5), Variant::Integer(50), Variant(), Variant(), Variant()});
  q->AppendRecord({Variant::Integer(6), Variant::Integer(60), Variant::Null(), Variant::Double(1.5)});
  q->AppendRecord({});
  EXPECT_TRUE(q->eof());  // the cursor keeps its place
  EXPECT_EQ(Rows(), "5/50/new 6/60/- -/-/new");
  // Appended rows are looked for only after reopening. The second one, A = 6, then shows that the
  // fourth value went to the fourth field, D.
  q->Close();
  q->Open();
  q->Next();
  EXPECT_EQ(q->value(3), Variant::Double(1.5));
}

TEST_F(CursorEditTest, MoreValuesThanFieldsIsAListIndexErrorAndAppendsNothing) {
  auto q = Make("SELECT A, B, C, D FROM RASP2");
  q->Open();
  EXPECT_EQ(ErrorOf<ListIndexError>([&] {
              // Four fields take indexes 0 to 3, so the fifth value fails at index 4. It counts
              // even though it is an unassigned Variant().
              q->AppendRecord({Variant::Integer(7), Variant::Integer(70), Variant(), Variant(), Variant()});
            }),
            "List index out of bounds (4)");
  EXPECT_EQ(Rows(), "1/10/new 2/20/new 3/30/new");
}

TEST_F(CursorEditTest, AResultThatCannotBeModifiedRefusesEdits) {
  session_->Execute("DBU", "CREATE TABLE Other (A INTEGER)");
  // Three ways to be read-only: the query did not ask to be live, it reads two tables, or it has a
  // computed column.
  for (auto [sql, live] : {std::pair{"SELECT * FROM RASP2", false}, std::pair{"SELECT * FROM RASP2, Other", true},
                           std::pair{"SELECT A, B + 1 FROM RASP2", true}}) {
    SCOPED_TRACE(sql);
    auto q = Make(sql, live);
    q->Open();
    EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->AppendRecord({Variant::Integer(1)}); }),
              "QuerySTUDUSP: Cannot modify a read-only dataset");
    // A join of RASP2 with an empty table has no rows; only delete where there is one.
    if (!q->eof()) {
      EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->Delete(); }), "QuerySTUDUSP: Cannot modify a read-only dataset");
    }
  }
  EXPECT_EQ(Rows(), "1/10/new 2/20/new 3/30/new");
}

TEST_F(CursorEditTest, AValueForAReadOnlyFieldIsRefused) {
  session_->Execute("DBU", "CREATE TABLE W (ID AUTOINC, A INTEGER)");
  auto q = Make("SELECT * FROM W");
  q->Open();
  // Giving the AUTOINC column a value is refused, but passing Variant() in its place, as below,
  // lets the row in. The final count of 1 shows that the refused call left nothing behind.
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->AppendRecord({Variant::Integer(1), Variant::Integer(2)}); }),
            "QuerySTUDUSP: Field 'ID' cannot be modified");
  q->AppendRecord({Variant(), Variant::Integer(2)});
  EXPECT_EQ(Rows("SELECT count(*) FROM W"), "1");
}

TEST_F(CursorEditTest, ATableThatRejectsARowFailsTheAppendWithTheEnginesText) {
  session_->Execute("DBU", "CREATE TABLE N (A INTEGER NOT NULL)");
  auto q = Make("SELECT * FROM N");
  q->Open();
  EXPECT_EQ(ErrorOf<DatabaseError>([&] { q->AppendRecord({Variant::Null()}); }),
            "QuerySTUDUSP: NOT NULL constraint failed: N.A");
}

TEST_F(CursorEditTest, EditsInsideAUnitThatIsNotCommittedAreUndone) {
  auto q = Make("SELECT * FROM RASP2");
  q->Open();
  {
    // The unit ends without Commit, so leaving the block undoes the deletions and the 9/90 row
    // together. The failed append of seven values to six fields changes nothing about that.
    Session::Transaction unit(*session_, "DBU");
    while (!q->eof()) q->Delete();
    q->AppendRecord({Variant::Integer(9), Variant::Integer(90)});
    EXPECT_THROW(q->AppendRecord(std::vector<Variant>(7, Variant::Integer(1))), ListIndexError);
  }
  EXPECT_EQ(Rows(), "1/10/new 2/20/new 3/30/new");
  // The cursor ran to the end inside the undone unit. Opening the query again puts it back on the
  // three restored rows, so the second loop has something to delete.
  q->Close();
  q->Open();
  {
    Session::Transaction unit(*session_, "DBU");
    while (!q->eof()) q->Delete();
    q->AppendRecord({Variant::Integer(9), Variant::Integer(90)});
    unit.Commit();
  }
  EXPECT_EQ(Rows(), "9/90/new");
}

}  // namespace
}  // namespace dravel
