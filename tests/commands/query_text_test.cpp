// A data request's text replacing a query's: the same text again and a new
// one must leave the query in the same state as a fresh SetSql would.
#include "commands/query_text.h"

#include <gtest/gtest.h>

#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "platform/errors.h"
#include "temp_dir.h"

namespace dravel {
namespace {

class ReplaceQueryTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(temp_.path() / "DB");
    EngineConfig::SetAliases({{"DB", (temp_.path() / "DB").string()}});
    session_ = std::make_unique<Session>();
    session_->Execute("DB", "CREATE TABLE T (A INTEGER, B INTEGER)");
    session_->Execute("DB", "INSERT INTO T VALUES (1, 10), (2, 20), (3, 30)");
    query_ = std::make_unique<Query>(*session_, "Query1");
    query_->set_database_name("DB");
  }
  void TearDown() override {
    query_.reset();
    session_.reset();
    EngineConfig::Reset();
  }

  // The values of the open query's first column, row by row.
  std::vector<std::string> Column() {
    std::vector<std::string> values;
    for (query_->Open(); !query_->eof(); query_->Next()) values.push_back(query_->value(0).ToText());
    return values;
  }

  test_support::TempDir temp_{"dravel-query-text"};
  std::unique_ptr<Session> session_;
  std::unique_ptr<Query> query_;
};

TEST_F(ReplaceQueryTextTest, SameOrNewTextClosesTheQueryAndKeepsValuesByName) {
  struct Case {
    const char* second_text;
    std::vector<std::string> rows;  // of the second text, :lo still 2
    std::vector<std::string> params;
  };
  const Case cases[] = {
      // The same text again: closed, parameters and values as they were.
      {"SELECT A FROM T WHERE A >= :lo AND B > :lo * 0", {"2", "3"}, {"lo", "lo"}},
      // Another line break is another text: the same statement all the same.
      {"SELECT A FROM T WHERE A >= :lo\r\nAND B > :lo * 0", {"2", "3"}, {"lo", "lo"}},
      // A new parameter comes without a value; the old name keeps its own.
      {"SELECT A FROM T WHERE A >= :lo AND A < :hi", {}, {"lo", "hi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second_text);
    ReplaceQueryText(*query_, "SELECT A FROM T WHERE A >= :lo AND B > :lo * 0");
    query_->params().SetValue("lo", Variant::Integer(2));
    EXPECT_EQ(Column(), (std::vector<std::string>{"2", "3"}));

    ReplaceQueryText(*query_, c.second_text);
    EXPECT_FALSE(query_->active());
    std::vector<std::string> names;
    for (const Param& p : query_->params()) names.push_back(p.name);
    EXPECT_EQ(names, c.params);
    EXPECT_EQ(query_->params().Find("lo")->value.ToText(), "2");
    if (c.rows.empty()) {
      EXPECT_THROW(query_->Open(), DatabaseError);  // "No value for parameter 'hi'"
    } else {
      EXPECT_EQ(Column(), c.rows);
    }
    query_->Close();
    ReplaceQueryText(*query_, "");  // the next case starts from a query without parameters
    EXPECT_TRUE(query_->params().empty());
  }
}

}  // namespace
}  // namespace dravel
