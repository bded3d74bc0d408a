// The request texts the client builds for the server's commands.
#include "client/request_texts.h"

#include <gtest/gtest.h>

#include "client/client_errors.h"
#include "commands/packed_pairs.h"
#include "platform/cp1251.h"

namespace dravel::client {
namespace {

TEST(PackPairs, TheServerReadsBackEveryPairInOrder) {
  // The cases cover the empty list, the largest six-digit number on either side of a pair, and 99
  // pairs, the most a two-digit count can state.
  const std::vector<std::vector<NumberPair>> cases = {
      {},
      {{1, 2}},
      {{999999, 1}, {1, 999999}, {123, 45678}},
      std::vector<NumberPair>(99, {7, 8}),
  };
  for (const auto& pairs : cases) {
    const std::string text = PackPairs(pairs);
    // The underscore and the count take three characters, each pair two numbers of six: 99 pairs
    // make 3 + 12 * 99 = 1191 characters.
    EXPECT_EQ(text.size(), 3 + 12 * pairs.size());
    // The text goes through the parser of the server's commands, so a layout changed on one side
    // alone fails here.
    EXPECT_EQ(dravel::ParsePackedPairs(text), pairs) << text;
  }
}

TEST(PackPairs, Layout) {
  EXPECT_EQ(PackPairs({}), "_00");
  // 02 is the count, followed by 000001 000002 and 123456 000007: each number is padded with zeros
  // to six digits, with nothing between them.
  EXPECT_EQ(PackPairs({{1, 2}, {123456, 7}}), "_02000001000002123456000007");
}

TEST(PackPairs, RefusesWhatCannotBePackedOrWouldBeSkipped) {
  const std::vector<std::vector<NumberPair>> cases = {
      std::vector<NumberPair>(100, {1, 1}),  // the count has two digits
      {{1000000, 1}},                        // six digits a number
      {{1, 0}},                              // the server skips it
      {{-5, 1}},
  };
  for (const auto& pairs : cases) EXPECT_THROW(PackPairs(pairs), UsageError) << pairs.size();
}

TEST(ParsePair, ReadsAColonPair) {
  EXPECT_EQ(ParsePair("12:345"), NumberPair(12, 345));
  EXPECT_EQ(ParsePair("999999:1"), NumberPair(999999, 1));
  // The bad texts lack a side or the colon, have a third part, or hold a letter, a sign, a blank,
  // a zero or a seventh digit; numbers run from 1 to 999999.
  for (const char* bad : {"12", "12:", ":3", "1:2:3", "a:1", "1:-2", "0:1", "1:1000000", "1 :2", "+1:2"}) {
    EXPECT_THROW(ParsePair(bad), UsageError) << bad;
  }
}

TEST(CommandTexts, AnnounceArchiveRestore) {
  // The flag picks the six digits in front, 702467 or 161226, and the address follows without a
  // separator.
  EXPECT_EQ(AnnounceText("127.0.0.1", false), "702467127.0.0.1");
  EXPECT_EQ(AnnounceText("10.0.0.5", true), "16122610.0.0.5");
  EXPECT_EQ(AnnounceText("хост", false), "702467" + W1251("хост"));  // Windows-1251 on the wire
  EXPECT_EQ(ArchiveText("1"), "+1");
  EXPECT_EQ(ArchiveText("9"), "+9");
  EXPECT_EQ(RestoreText("0"), "-0");
  EXPECT_EQ(RestoreText("3"), "-3");
  // "+0" would restore: archive folder 0 cannot be written.
  for (const char* bad : {"0", "10", "-1", "a", "", "1 "}) EXPECT_THROW(ArchiveText(bad), UsageError) << bad;
  for (const char* bad : {"10", "-1", "x", ""}) EXPECT_THROW(RestoreText(bad), UsageError) << bad;
}

// The provider and the start of the text decide together: "+1" is refused for ProviderS0 and
// passes for Provider1, and a leading underscore is refused for ProvSTUDUSP.
TEST(CheckSqlText, RefusesTextsTheProviderTakesForCommands) {
  struct Case {
    const char* provider;
    const char* text;
    bool refused;
  };
  const Case cases[] = {
      {"ProviderS0", "SELECT * FROM S0", false},
      {"ProviderS0", "702467127.0.0.1", true},
      {"ProviderS0", "161226x", true},
      {"ProviderS0", "70246", false},  // too short to be a command
      {"ProviderS0", "+1", true},
      {"ProviderS0", "-- comment\nSELECT 1", true},
      {"ProviderS0", "", false},
      {"ProvSTUDUSP", "_01000001000002", true},
      {"ProvSTUDUSP", "SELECT * FROM RASP2", false},
      {"Provider1", "+1", false},  // only ProviderS0 has commands
      {"Provider1", "_x", false},
  };
  for (const Case& c : cases) {
    if (c.refused) {
      EXPECT_THROW(CheckSqlText(c.provider, c.text), UsageError) << c.provider << " " << c.text;
    } else {
      EXPECT_NO_THROW(CheckSqlText(c.provider, c.text)) << c.provider << " " << c.text;
    }
  }
}

}  // namespace
}  // namespace dravel::client
