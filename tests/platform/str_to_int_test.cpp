/*
 * Checks strict reading of 32-bit decimal integers, and the trimming of text at both ends.
 */
#include "platform/str_to_int.h"

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace dravel {
namespace {

TEST(StrToInt, AcceptsSignAndDigitsOnly) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case good[] = {{"0", 0}, {"+1", 1}, {"-0", 0}, {"-9", -9}, {"01234", 1234}, {"2147483647", 2147483647},
                       {"-2147483648", INT32_MIN}, {"000000000000000007", 7}};
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;

  // Blanks are not skipped and hexadecimal is not read. 2147483648 is one above the largest value
  // and must fail rather than wrap around.
  const char* bad[] = {"", "+", "-", "++", "+a", "+ ", " 5", "5 ", "1 2", "0x1F", "$1F", "2147483648", "1.5"};
  for (const char* text : bad) {
    try {
      StrToInt(text);
      FAIL() << text;
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + text + "' is not a valid integer value");
    }
  }
}

// Control characters such as \x01 go along with the blanks, but a blank between digits stays.
TEST(TrimBlanksAndControls, BothEnds) {
  EXPECT_EQ(TrimBlanksAndControls("  12\t\r\n"), "12");
  EXPECT_EQ(TrimBlanksAndControls("1 2"), "1 2");
  EXPECT_EQ(TrimBlanksAndControls(" \x01 "), "");
}

}  // namespace
}  // namespace dravel
