// Client SQL reaches nothing but its own database: what it may not do.
#include <gtest/gtest.h>

#include "engine/query.h"
#include "engine/session.h"
#include "engine_fixture.h"
#include "platform/errors.h"

namespace dravel {
namespace {

// The fixture gives DB a table T with the rows 1 and 2. A test takes a Snapshot, passes a
// statement to Run and compares a second Snapshot, so a statement that reports an error but still
// changes something is caught.
class AuthorizerTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    session_ = std::make_unique<Session>();
    session_->Execute("DB", "CREATE TABLE T (A INTEGER)");
    session_->Execute("DB", "INSERT INTO T VALUES (1), (2)");
  }

  // What a raw look at the file sees: schema, rows, journal mode, user version.
  std::string Snapshot() {
    // This handle is separate from session_, so the snapshot shows what is in the file rather than
    // what the session reports. The part for T reads 1,2 until a row changes.
    testing::RawDb raw(DbFile());
    return raw.Text("SELECT group_concat(type || name || sql, ';') FROM sqlite_master") + "|" +
           raw.Text("SELECT group_concat(A) FROM T") + "|" + raw.Text("PRAGMA journal_mode") + "|" +
           raw.Text("PRAGMA user_version");
  }

  // Returns the text of the DatabaseError, or an empty string when the statement went through. Any
  // other exception escapes and fails the test. The Query is new for each call, so a refused
  // statement leaves no state in it for the next.
  std::string Run(const std::string& sql, bool open) {
    Query q(*session_, "QueryS0");
    q.set_database_name("DB");
    q.SetSqlText(sql);
    try {
      if (open) {
        q.Open();
      } else {
        q.ExecSQL();
      }
    } catch (const DatabaseError& e) {
      return e.what();
    }
    return "";
  }

  std::unique_ptr<Session> session_;
};

class RefusedTest : public AuthorizerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedTest, IsRefusedAndChangesNothing) {
  std::string before = Snapshot();
  // The first @ becomes the temporary directory: with /tmp/x, VACUUM INTO '@/other.db' turns into
  // VACUUM INTO '/tmp/x/other.db'. A parameter without an @ would make replace throw out_of_range,
  // which is why statements that need no path end in the SQL comment -- @.
  const std::string sql = std::string(GetParam())
                              .replace(std::string(GetParam()).find("@"), 1, temp_.path().string());
  // The refusal has to hold on both ways into the engine, ExecSQL (false) and Open (true).
  for (bool open : {false, true}) {
    std::string error = Run(sql, open);
    // rfind from position 0 is a test for the prefix. The empty string of an accepted statement
    // fails it too.
    EXPECT_EQ(error.rfind("QueryS0: ", 0), 0u) << error;
    // Refused while preparing ("not authorized") or, for VACUUM, while running.
    EXPECT_TRUE(error.find("not authorized") != std::string::npos ||
                error.find("authorization denied") != std::string::npos)
        << error;
  }
  EXPECT_EQ(Snapshot(), before);
  // Nothing was written beside the database either.
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "other.db"));
  // The session goes on working.
  EXPECT_EQ(Run("SELECT * FROM T", true), "");
}

INSTANTIATE_TEST_SUITE_P(
    Statements, RefusedTest,
    ::testing::Values("ATTACH DATABASE '@/other.db' AS other", "ATTACH '' AS x -- @", "DETACH DATABASE temp -- @",
                      "VACUUM INTO '@/other.db'", "VACUUM -- @", "SELECT load_extension('@/other.so')",
                      "SELECT fts3_tokenizer('simple') -- @", "PRAGMA writable_schema = 1 -- @",
                      "PRAGMA journal_mode = DELETE -- @", "PRAGMA journal_mode = OFF -- @",
                      "PRAGMA temp_store_directory = '@'", "PRAGMA data_store_directory = '@'",
                      "PRAGMA mmap_size = 1000000 -- @", "PRAGMA user_version = 7 -- @",
                      "PRAGMA schema_version = 1 -- @", "PRAGMA foreign_keys = OFF -- @",
                      "PRAGMA cell_size_check = 1 -- @", "PRAGMA wal_checkpoint(TRUNCATE) -- @",
                      "BEGIN -- @", "COMMIT -- @", "SAVEPOINT s -- @",
                      "CREATE VIRTUAL TABLE F USING fts4(x) -- @"));

TEST_F(AuthorizerTest, NoFunctionReachesFiles) {
  std::string file = (temp_.path() / "other.db").string();
  // The braces need elements of one type to deduce the list, so the plain literal is wrapped in
  // std::string like its neighbours.
  for (std::string sql : {"SELECT writefile('" + file + "', 'x')", "SELECT readfile('" + DbFile().string() + "')",
                          std::string("SELECT edit('x', 'true')")}) {
    std::string error = Run(sql, true);
    // Either answer will do: the function is not registered on the connection, or the authorizer
    // denies it.
    EXPECT_TRUE(error.find("no such function") != std::string::npos || error.find("not authorized") != std::string::npos)
        << sql << ": " << error;
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(AuthorizerTest, SchemaTablesCannotBeWritten) {
  std::string before = Snapshot();
  // Just the prefix is checked, not the wording, so it does not matter which layer refuses the
  // write.
  std::string error = Run("UPDATE sqlite_master SET sql = 'x'", false);
  EXPECT_EQ(error.rfind("QueryS0: ", 0), 0u) << error;
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(AuthorizerTest, HarmlessReadingPragmasAndOrdinarySqlAreAllowed) {
  for (const char* sql : {"PRAGMA table_info(T)", "SELECT * FROM pragma_table_info('T')", "PRAGMA index_list(T)",
                          "PRAGMA user_version", "PRAGMA journal_mode", "SELECT * FROM sqlite_master"}) {
    EXPECT_EQ(Run(sql, true), "") << sql;
  }
  // The order matters: U is created, filled and renamed to V before the view and the trigger name
  // V, and column Y becomes Z before the trigger sets Z. The later INSERT fires that trigger.
  for (const char* sql : {"CREATE TABLE U (X INTEGER)", "CREATE INDEX IU ON U (X)", "INSERT INTO U VALUES (1)",
                          "ALTER TABLE U ADD COLUMN Y VARCHAR(5)", "ALTER TABLE U RENAME TO V",
                          "ALTER TABLE V RENAME COLUMN Y TO Z", "CREATE VIEW W AS SELECT * FROM V",
                          "CREATE TRIGGER TV AFTER INSERT ON V BEGIN UPDATE V SET Z = 'x'; END",
                          "INSERT INTO V (X) VALUES (2)", "DROP VIEW W", "CREATE TEMP TABLE Scratch (X INTEGER)",
                          "DROP TABLE V"}) {
    EXPECT_EQ(Run(sql, false), "") << sql;
  }
}

}  // namespace
}  // namespace dravel
