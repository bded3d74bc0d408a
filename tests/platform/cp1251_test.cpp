#include "platform/cp1251.h"

#include <gtest/gtest.h>

namespace dravel {
namespace {

TEST(Cp1251, CyrillicRoundTripsThroughUtf8AndUtf16) {
  const std::string utf8 = "Клиентов-0 Обнуление!!! ёЁ №";
  const std::string ansi = Utf8ToCp1251(utf8);
  EXPECT_EQ(ansi.size(), 28u);  // one byte a character
  EXPECT_EQ(static_cast<unsigned char>(ansi[0]), 0xCA);  // К
  EXPECT_EQ(Cp1251ToUtf8(ansi), utf8);
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(ansi)), ansi);
}

TEST(Cp1251, EveryAssignedByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != 0x98) all.push_back(static_cast<char>(b));  // 0x98 is unassigned
  }
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(all)), all);
}

TEST(Cp1251, UnmappableCharactersBecomeTheDefaultCharacter) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"a\u4E2Db", "a?b"},          // CJK
      {u"\U0001F600", "?"},           // a surrogate pair is one character
      {u"x\xD800y", "x?y"},           // a lone surrogate
      {u"\u00E9t\u00E9", "?t?"},      // Latin-1 letters the code page lacks
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToCp1251(c.in), c.out);
  EXPECT_EQ(Utf8ToCp1251("\xE4\xB8\xAD"), "?");
  EXPECT_EQ(Utf8ToCp1251("bad\xFFtail"), "bad?tail");  // invalid UTF-8 never throws
  EXPECT_EQ(Utf8ToCp1251("cut\xD0"), "cut?");
}

}  // namespace
}  // namespace dravel
