// The demo working directory: its files, and every default SQL text of the
// dataset catalogue running on its databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "demo_builder.h"
#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "engine_fixture.h"
#include "platform/cp1251.h"
#include "platform/fs_path.h"
#include "platform/text_lines.h"

namespace dravel {
namespace {

// The demo directory is built once and shared by the tests of the suite, which only read it. The
// aliases are loaded afresh before each test and reset after it, so a test may replace them
// without affecting the next.
class DemoDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    temp_ = new testing::TempDir();
    demo::BuildDemo(temp_->path(), 25);
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  void SetUp() override { EngineConfig::Load(FromFsPath(temp_->path() / "engine.conf")); }
  void TearDown() override { EngineConfig::Reset(); }

  static testing::TempDir* temp_;
};

testing::TempDir* DemoDataTest::temp_ = nullptr;

TEST_F(DemoDataTest, WritesTheWorkingDirectoryFiles) {
  std::string dir = FromFsPath(temp_->path());
  EXPECT_EQ(ReadLinesFile(dir + "/dir.txt"), (TextLines{dir + "/DB/", dir + "/DBU/"}));
  EXPECT_EQ(ReadTextFile(dir + "/List.txt"), "");
  TextLines registry = ReadLinesFile(dir + "/Registr.txt");
  ASSERT_GE(registry.size(), 3u);
  // The registry file holds Windows-1251 bytes, so the UTF-8 literal is converted before the
  // search.
  EXPECT_NE(std::find(registry.begin(), registry.end(), W1251("192.168.0.11/ADM Администратор каб.101")),
            registry.end());
  for (const std::string& line : registry) {
    size_t slash = line.find('/');
    ASSERT_NE(slash, std::string::npos) << line;
    EXPECT_LE(slash, 14u) << line;         // a dotted address of up to 14 characters
    EXPECT_EQ(line[slash + 4], ' ') << line;  // then a three-character code
  }
  EXPECT_EQ(EngineConfig::Resolve("DB"), dir + "/DB/");
}

// One query as a client starts it: its name, the alias it runs on, its default text, and whether
// it asks for an updatable result.
struct Catalogue {
  const char* query;
  const char* alias;
  const char* sql;
  bool live;
};

// The default texts of the 32 queries.
const Catalogue kCatalogue[] = {
    {"AdHocQuery", "DB", "SELECT * FROM B0", true},
    {"QueryS1", "DB", "SELECT * FROM S1\nORDER BY P0", true},
    {"QueryS2", "DB", "SELECT * FROM S2\nORDER BY P0", true},
    {"QueryS3", "DB", "SELECT * FROM S3", true},
    {"QueryS4", "DB", "SELECT * FROM S4", true},
    {"QueryS5", "DB", "SELECT * FROM S5", true},
    {"QueryS6", "DB", "SELECT * FROM S6", true},
    {"QueryS7", "DB", "SELECT * FROM S7", true},
    {"QueryS8", "DB", "SELECT * FROM S8\nORDER BY P0", true},
    {"QueryS9", "DB", "SELECT * FROM S9", true},
    {"Query10", "DB", "SELECT * FROM S10", true},
    {"Query11", "DB", "SELECT *\nFROM S11;", true},
    {"QueryS0", "DB", "SELECT * FROM S0", false},
    {"Query90", "DBU", "SELECT *\nFROM U90", true},
    {"QueryUspec", "DBU", "SELECT * FROM Uspec", true},
    {"QueryUdis", "DBU", "SELECT * FROM U91", true},
    {"QueryZikl", "DBU", "SELECT * FROM Rasp1", true},
    {"QueryUswed", "DBU",
     "SELECT *  FROM UplanZ U1,Uplan U\nWHERE U.SSS=U1.SSS and U.GOD=U1.GOD and U.ZIKL=U1.ZIKL and \nU.NN=U1.NN", true},
    {"QueryUplan", "DBU", "SELECT * FROM Uplan", true},
    {"QueryUplanZ", "DBU", "SELECT * FROM U900", true},
    {"QueryDab", "DBU", "SELECT * FROM Dab", true},
    {"QueryDSngr", "DBU", "SELECT * FROM DSngr", true},
    {"QueryDSwp", "DBU", "SELECT * FROM DSwp", true},
    {"QuerySTUDENT", "DBU", "SELECT *\nFROM STUDENT", true},
    {"Query1", "DB", "SELECT MAX(P0) FROM B0", false},
    {"Query2", "DBU", "SELECT MAX(P0) FROM STUDENT", false},
    {"QuerySTUDUSP", "DBU", "SELECT * FROM RASP2", true},
    {"QueryWEDOM", "DBU", "SELECT * FROM WEDOM", true},
    {"QueryAUD", "DBU", "SELECT *\nFROM AUD", true},
    {"QueryFIN", "DB", "SELECT * FROM FIN", true},
    {"Query3", "DBU", "SELECT * FROM Rasp3", false},
    {"QueryTip", "DBU", "SELECT * FROM Tip", false},
};

TEST_F(DemoDataTest, EveryDefaultTextRunsAndYieldsRows) {
  Session session;
  for (const Catalogue& c : kCatalogue) {
    // Names the query in a failure message, since the assertions below are the same for the whole
    // catalogue.
    SCOPED_TRACE(c.query);
    Query q(session, c.query);
    q.set_database_name(c.alias);
    q.set_request_live(c.live);
    q.SetSqlText(c.sql);
    ASSERT_NO_THROW(q.Open());
    EXPECT_FALSE(q.eof());
    // Single-table live texts are updatable; the join and the read-only copies are not.
    bool single = std::string(c.sql).find(',') == std::string::npos && std::string(c.sql).find("MAX") == std::string::npos;
    // The text search is enough for these entries: a comma occurs only in the join of UplanZ and
    // Uplan, and MAX only in the two aggregates. QueryUswed therefore asks to be live and still
    // must not be modifiable.
    EXPECT_EQ(q.can_modify(), c.live && single);
  }
}

// The columns of B0 and FIN as clients receive them: name, kind letter, width.
std::string Layout(Query& q) {
  // Only string fields carry a width, as in "P1:String15 "; other kinds show the name and kind
  // alone. The space after the last field is part of the result, so the expected texts end with
  // one too.
  std::ostringstream out;
  for (const FieldDef& f : q.fields()) {
    out << f.name << ":" << FieldKindName(f.kind);
    if (f.kind == FieldKind::kString) out << f.size;
    out << " ";
  }
  return out.str();
}

TEST_F(DemoDataTest, B0AndFinHaveTheColumnsTheirFixedLayoutsBind) {
  Session session;
  Query b0(session, "AdHocQuery");
  b0.set_database_name("DB");
  b0.SetSqlText("SELECT * FROM B0");
  b0.Open();
  std::string expected =
      "P0:Float P1:String15 P2:String15 P3:String15 P4:Float P5:Float P6:Float P7:Float P8:String4 P9:Date P10:Float "
      "P11:String15 P12:Float P13:Float P14:Memo P15:Float P16:String10 P17:Date P18:Float P19:String10 P20:Date "
      "P21:Date P22:Date P23:Date P24:Float P25:Float P26:Float P27:String10 P28:String15 P29:Memo P30:Memo "
      "P31:String14 P32:Float P33:Graphic P34:Date P70:Float P48:Boolean P71:Float P72:Float P73:Float W1:String20 "
      "W3:String20 SIFR:Float GRAFIK:String70 SAN:String140 P82:Float P92:Float P83:Float P93:Float P95:Float "
      "W2:String40 WNE:String1 R1:Float R2:Float R3:Float II:String1 ";
  // Adds SAN1 to SAN52, which stand between II and P00. The comparison is of one whole string, so
  // a column that is missing, added, moved or of another width fails it.
  for (int i = 1; i <= 52; ++i) expected += "SAN" + std::to_string(i) + ":String140 ";
  expected += "P00:Float MAX1:Float MAX2:Float ";
  EXPECT_EQ(Layout(b0), expected);

  Query fin(session, "QueryFIN");
  fin.set_database_name("DB");
  fin.SetSqlText("SELECT * FROM FIN");
  fin.Open();
  EXPECT_EQ(Layout(fin),
            "P0:Integer DOLG:Integer KWO:Integer RASR:Integer OKL:Currency N1:Currency N2:Currency N3:Currency "
            "N4:Currency N5:Currency N6:Currency N7:Currency N8:Currency N9:Currency MF:Currency MFS:Currency "
            "PRIM:String8 N10:Currency N11:Currency N13:Currency N14:Currency DOC:String255 ");
}

TEST_F(DemoDataTest, Rasp2HasFiveFieldsTheFirstTwoIntegers) {
  Session session;
  Query q(session, "QuerySTUDUSP");
  q.set_database_name("DBU");
  q.SetSqlText("SELECT * FROM RASP2");
  q.Open();
  // ASSERT stops the test here if there are too few fields, before the lines below index into
  // them. More than five would pass.
  ASSERT_GE(q.field_count(), 5);
  EXPECT_EQ(q.fields()[0].kind, FieldKind::kInteger);
  EXPECT_EQ(q.fields()[1].kind, FieldKind::kInteger);
}

TEST_F(DemoDataTest, ArchiveFolderOneHoldsTheEightArchivedTables) {
  // Replaces the aliases from engine.conf with the folders named 1 below each database. The next
  // test's SetUp loads the file again.
  EngineConfig::SetAliases({{"DB1", FromFsPath(temp_->path() / "DB" / "1")},
                            {"DBU1", FromFsPath(temp_->path() / "DBU" / "1")}});
  Session session;
  const std::pair<const char*, const char*> tables[] = {{"DB1", "B0"},    {"DBU1", "RASP1"}, {"DBU1", "RASP2"},
                                                        {"DBU1", "RASP3"}, {"DBU1", "U90"},   {"DBU1", "U91"},
                                                        {"DBU1", "DSNGR"}, {"DBU1", "aud"}};
  // SQLite matches table names without regard to ASCII letter case, so the spelling here need not
  // be that of the CREATE TABLE.
  for (auto [alias, table] : tables) {
    SCOPED_TRACE(table);
    Query q(session, "Q");
    q.set_database_name(alias);
    q.SetSqlText(std::string("SELECT * FROM ") + table);
    ASSERT_NO_THROW(q.Open());
    EXPECT_FALSE(q.eof());
  }
}

// The capital letters that may begin a sentence, in UTF-8: A-Z, А-Я, Ё.
bool BeginsWithACapital(const std::string& utf8) {
  // Plain char may be signed, and a byte such as 0xD0 would then be negative and match none of the
  // ranges; the cast prevents that.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.empty()) return false;
  if (byte(0) >= 'A' && byte(0) <= 'Z') return true;
  // The capitals А to Я are D0 90 to D0 AF, and Ё stands apart at D0 81. The size is tested first
  // so that the second byte is read only if there is one.
  return utf8.size() > 1 && byte(0) == 0xD0 && ((byte(1) >= 0x90 && byte(1) <= 0xAF) || byte(1) == 0x81);
}

TEST_F(DemoDataTest, TextsFitTheirFieldsAndNotesAreWholeSentences) {
  for (const char* file : {"DB/dravel.sqlite", "DBU/dravel.sqlite"}) {
    testing::RawDb db(temp_->path() / file);
    // The table names arrive as one comma-separated string, which getline splits again.
    std::stringstream tables(db.Text("SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"));
    std::string table;
    while (std::getline(tables, table, ',')) {
      // "name:width" of each VARCHAR(width) column.
      std::stringstream columns(db.Text(
          "SELECT group_concat(name || ':' || substr(type, 9, length(type) - 9)) FROM pragma_table_info('" + table +
          "') WHERE type LIKE 'VARCHAR(%)'"));
      // For VARCHAR(10), eleven characters long, substr takes 11 - 9 = 2 characters from the
      // ninth, giving "10". A table without such columns yields no text and the loop does not run.
      std::string column;
      while (std::getline(columns, column, ',')) {
        const std::string name = column.substr(0, column.find(':'));
        const int width = std::stoi(column.substr(column.find(':') + 1));
        // SQLite's length counts characters of a text, not bytes, so a Cyrillic letter counts as
        // one against the width. An empty table, or a column of nulls, gives 0.
        const std::string longest =
            db.Text("SELECT coalesce(max(length(\"" + name + "\")), 0) FROM \"" + table + "\"");
        EXPECT_LE(std::stoi(longest), width) << file << " " << table << "." << name;
      }
    }
  }
  // A student's note reads as one: it neither begins nor ends mid-sentence.
  testing::RawDb dbu(temp_->path() / "DBU/dravel.sqlite");
  // Notes are joined by line feeds and split at them, so a note with a line break inside would be
  // judged as two and each part would have to pass.
  std::stringstream notes(dbu.Text("SELECT group_concat(PRIM, char(10)) FROM STUDENT WHERE PRIM IS NOT NULL"));
  std::string note;
  int count = 0;
  while (std::getline(notes, note)) {
    ++count;
    EXPECT_TRUE(BeginsWithACapital(note)) << note;
    EXPECT_EQ(note.back(), '.') << note;
  }
  // Without this the test would pass on a table with no notes at all.
  EXPECT_GT(count, 0);
}

TEST_F(DemoDataTest, TheSameArgumentsGiveTheSameData) {
  testing::TempDir again;
  // Builds a second directory with the same arguments as the suite's, then compares the databases
  // of both, archives included.
  demo::BuildDemo(again.path(), 25);
  for (const char* file : {"DB/dravel.sqlite", "DBU/dravel.sqlite", "DB/1/dravel.sqlite", "DBU/1/dravel.sqlite"}) {
    testing::RawDb a(temp_->path() / file), b(again.path() / file);
    for (const char* table_query : {"SELECT group_concat(name) FROM sqlite_master"}) {
      std::string names = a.Text(table_query);
      // Names are compared as one string, so the order in which they are listed must agree as
      // well.
      EXPECT_EQ(names, b.Text(table_query)) << file;
      std::stringstream list(names);
      std::string name;
      while (std::getline(list, name, ',')) {
        // Every value of every row, in order, as SQLite quotes it.
        std::string columns = a.Text("SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM "
                                     "pragma_table_info('" + name + "')");
        // For columns A and B the inner text is quote(A) || '|' || quote(B), and rows are joined
        // by '#', for example 1|'x'#2|NULL. quote turns a null into the word NULL; a bare null
        // would make the whole row's text null, and group_concat would leave the row out.
        std::string digest = "SELECT group_concat(" + columns + ", '#') FROM \"" + name + "\"";
        EXPECT_EQ(a.Text(digest), b.Text(digest)) << file << " " << name;
      }
    }
  }
}

}  // namespace
}  // namespace dravel
