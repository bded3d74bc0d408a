/*
 * Checks two helpers that shape error texts: one closes a text with a full stop depending on its
 * last character, the other puts arguments into %s placeholders.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include "platform/cp1251.h"

namespace dravel {
namespace {

// Only the last character decides, by its order relative to ".": "5" sorts after it and gets a
// stop, "!" sorts before it and gets none. An empty text stays empty.
TEST(ErrorBoxText, FullStopOnlyAfterCharactersAboveTheDot) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Cannot open file /x/dir.txt", "Cannot open file /x/dir.txt."},
      {"done.", "done."},
      {"Stop!", "Stop!"},          // "!" comes before "."
      {"value 5", "value 5."},     // digits come after "."
      {"ends in blank ", "ends in blank "},
      {"", ""},
      {W1251("ошибку 'x'"), W1251("ошибку 'x'")},  // "'" comes before "."
      {W1251("Не зарегистрирован"), W1251("Не зарегистрирован.")},  // Cyrillic comes after
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.in), c.out) << c.in;
}

TEST(FormatMessage, FillsPlaceholdersInOrder) {
  EXPECT_EQ(FormatMessage("Provider not exported: %s", "provider1"), "Provider not exported: provider1");
  EXPECT_EQ(FormatMessage("Type mismatch for field '%s', expecting: %s actual: %s", {"P0", "Integer", "Float"}),
            "Type mismatch for field 'P0', expecting: Integer actual: Float");
  // A placeholder without an argument stays as it is, and an argument without a placeholder is
  // dropped.
  EXPECT_EQ(FormatMessage("%s and %s", {"one"}), "one and %s");
  EXPECT_EQ(FormatMessage("100%", "x"), "100%");
}

}  // namespace
}  // namespace dravel
