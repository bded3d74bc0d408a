/*
 * Checks the parser that turns an underscore, a two-character count and six-character number
 * fields into pairs. The first test covers texts that are accepted, with blanks, missing fields
 * and zeros among them; the second covers fields that are no number and the message they raise.
 */
#include "commands/packed_pairs.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace dravel {
namespace {

TEST(ParsePackedPairs, LayoutAndSkipRule) {
  struct Case {
    std::string text;
    std::vector<NumberPair> pairs;
  };
  // The count covers the pairs in the text, not those returned: with 02, a first pair of 0 and 2
  // is dropped and only {3, 4} comes back.
  const Case cases[] = {
      {"_", {}},
      {"_  ", {}},
      {"_00", {}},
      {"_ 0 000001000002", {}},                                      // count 0: nothing read
      {"_01000001000002", {{1, 2}}},
      {"_03000001000002", {{1, 2}}},                                 // missing pairs read 0
      {"_02000000000002000003000004", {{3, 4}}},                     // a 0 number skips its pair
      {"_02      000002000003000004", {{3, 4}}},                     // so does a blank one
      {"_01  1234  5678", {{1234, 5678}}},                           // blank padding
      {"_011234  5678  ", {{1234, 5678}}},
      {"_01000001000002tail ignored", {{1, 2}}},
      {"_ 5000001000002", {{1, 2}}},                                 // " 5" reads 5
      {"_5 000001000002", {{1, 2}}},                                 // "5 " too
      {"_01\t00001000002", {{1, 2}}},                                // control characters are stripped
      {"_01999999999999", {{999999, 999999}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePackedPairs(c.text), c.pairs) << c.text;
}

// Outer blanks are removed and a "0" is put in front before a field is converted, and the message
// quotes that form: " 12 34" appears as '012 34'. A minus sign therefore ends up after the zero
// and is refused.
TEST(ParsePackedPairs, BadFieldFailsQuotingThePrefixedText) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"_x1", "'0x1' is not a valid integer value"},
      {"_02000000 12 34000001000001", "'012 34' is not a valid integer value"},  // second number, first is 0
      {"_01-00001000001", "'0-00001' is not a valid integer value"},
      {"_02000001000001000002abcdef", "'0abcdef' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    try {
      ParsePackedPairs(c.text);
      // Reached only if the bad text was accepted; FAIL leaves the test at once, so later cases do
      // not run.
      FAIL() << c.text;
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace dravel
