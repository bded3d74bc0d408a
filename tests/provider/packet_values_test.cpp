/*
 * Checks how single values turn into packet text and back. Values go through AppendValue,
 * AppendText or AppendTextUtf8 into a PacketBuffer, and the resulting text is compared with a
 * literal or handed to DecodeValue or DecodeText. Round trips are compared bit for bit where a
 * rounding error could hide, and one test sends the text through a real XML parser in between. The
 * last tests cover refusals: texts that are no value of a kind, and values that have no form in
 * it.
 */
#include "provider/packet_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <pugixml.hpp>

#include "engine/value_codec.h"
#include "platform/cp1251.h"

namespace dravel::packet {
namespace {

// A refused value fails the test here but does not stop it. The text is copied because the view
// points into a buffer that ends with this function.
std::string Written(FieldKind kind, const Variant& value) {
  PacketBuffer out;
  EXPECT_TRUE(AppendValue(out, kind, value));
  return std::string(out.view());
}

// The text as an XML parser hands it back from an attribute.
std::string ThroughXml(std::string_view attribute_content) {
  // The content stands between double quotes, so an unescaped quote in it would end the attribute
  // early.
  std::string doc = "<A v=\"" + std::string(attribute_content) + "\"/>";
  pugi::xml_document d;
  // parse_wconv_attribute turns raw tabs and line breaks into blanks, while parse_escapes restores
  // those written as character references. Control characters therefore come back only if the
  // writer escaped them.
  EXPECT_TRUE(d.load_buffer(doc.data(), doc.size(), pugi::parse_escapes | pugi::parse_wconv_attribute,
                            pugi::encoding_utf8));
  // value() is a C string, so a zero byte could not pass through it; the writer has to give that
  // byte another form.
  return d.child("A").attribute("v").value();
}

TEST(PacketDoubles, EveryValueReadsBackToTheSameBits) {
  // The hard spots for a decimal form: subnormals, both ends of the range, the sign of zero, and
  // 9007199254740993, which no double holds and which the compiler has already rounded before it
  // is written.
  const double cases[] = {0.1,
                          1e-310,  // subnormal
                          -0.0,
                          1.7976931348623157e308,
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::denorm_min(),
                          1.0 / 3,
                          -123456.789,
                          9007199254740993.0,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double d : cases) {
    for (FieldKind kind : {FieldKind::kFloat, FieldKind::kCurrency}) {
      std::string text = Written(kind, Variant::Double(d));
      auto back = DecodeValue(kind, text);
      ASSERT_TRUE(back) << text;
      double got = kind == FieldKind::kFloat ? back->dbl() : back->currency();
      // Compared as bits because == takes 0.0 and -0.0 for equal and would miss a lost sign.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(d)) << text;
    }
  }
  EXPECT_EQ(Written(FieldKind::kFloat, Variant::Double(0.1)), "0.1");
  EXPECT_EQ(Written(FieldKind::kFloat, Variant::Double(-0.0)), "-0");
  // NaN stands outside the table: it has many bit patterns and is unequal even to itself, so only
  // its being a NaN is checked.
  EXPECT_TRUE(std::isnan(DecodeValue(FieldKind::kFloat, Written(FieldKind::kFloat, Variant::Double(NAN)))->dbl()));
  // What other languages write for the special values reads as well.
  for (const char* text : {"INF", "Infinity", "-inf"}) {
    EXPECT_TRUE(std::isinf(DecodeValue(FieldKind::kFloat, text)->dbl())) << text;
  }
  EXPECT_TRUE(std::isnan(DecodeValue(FieldKind::kFloat, "NaN")->dbl()));
  EXPECT_EQ(DecodeValue(FieldKind::kFloat, "1E3")->dbl(), 1000);
}

// Day 0 is 1899-12-30. Before it the whole part counts back but the fraction still runs forward
// from midnight: -1.25 is day -1, 1899-12-29, plus a quarter of a day, so 06:00 and not 18:00 of
// the day before.
TEST(PacketDates, FormsAndDayCounts) {
  struct Case {
    FieldKind kind;
    double days;
    std::string text;
  };
  const Case cases[] = {
      {FieldKind::kDate, 0, "1899-12-30"},
      {FieldKind::kDate, 45322, "2024-01-31"},
      {FieldKind::kDate, -693593, "0001-01-01"},
      {FieldKind::kDate, 2958465, "9999-12-31"},
      {FieldKind::kTime, 0.5, "12:00:00"},
      {FieldKind::kTime, 0, "00:00:00"},
      {FieldKind::kDateTime, 45322.5, "2024-01-31T12:00:00"},
      {FieldKind::kDateTime, -1.25, "1899-12-29T06:00:00"},
      {FieldKind::kDateTime, 45322, "2024-01-31T00:00:00"},
      // A date with a time of day, or a time with a date, keeps both.
      {FieldKind::kDate, 45322.75, "2024-01-31T18:00:00"},
      {FieldKind::kTime, 1.5, "1899-12-31T12:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(c.kind, Variant::Date(c.days)), c.text);
    auto back = DecodeValue(c.kind, c.text);
    ASSERT_TRUE(back) << c.text;
    // Plain equality will do, as the fractions used are halves and quarters, which a double holds
    // exactly.
    EXPECT_EQ(back->date(), c.days) << c.text;
  }
}

// The engine stores dates as text; a value it delivers must come back from a
// packet as the very double it would deliver again.
TEST(PacketDates, AgreeWithTheEngineToTheBit) {
  const char* stored[] = {"2024-01-31 12:30:00",     "2024-01-31 12:30:00.123", "1899-12-29 06:00:00",
                          "1812-09-07 23:59:59.999", "2000-02-29 00:00:00.001", "0001-01-01 00:00:00",
                          "9999-12-31 23:59:59.999", "1899-12-30 00:00:00.5"};
  for (const char* text : stored) {
    // Dereferenced unchecked: each text in the list must be one that ParseDateText accepts.
    double days = *ParseDateText(text);
    std::string packet_text = Written(FieldKind::kDateTime, Variant::Date(days));
    auto back = DecodeValue(FieldKind::kDateTime, packet_text);
    ASSERT_TRUE(back) << packet_text;
    // Times such as .123 seconds have no exact double as a fraction of a day, so the packet's text
    // must carry enough to rebuild the same rounded value.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->date()), std::bit_cast<std::uint64_t>(days)) << text;
    EXPECT_EQ(FormatDateTime(back->date()), FormatDateTime(days));
  }
}

TEST(PacketTexts, EveryByteSurvivesAnXmlParser) {
  std::string all;
  // The zero byte is left out here and added below with "end" after it, so that a text cut at the
  // zero would be noticed.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  all.push_back('\0');
  all += "end";
  PacketBuffer out;
  AppendText(out, all);
  EXPECT_EQ(DecodeText(ThroughXml(out.view())), all);
}

TEST(PacketTexts, CyrillicIsUtf8AndMarkupIsEscaped) {
  PacketBuffer out;
  AppendText(out, W1251("Ёлка & <\"дом\">\t\r\n"));
  // Tab, CR and LF appear as numeric references because an XML parser replaces raw ones in an
  // attribute with blanks.
  EXPECT_EQ(out.view(), "Ёлка &amp; &lt;&quot;дом&quot;&gt;&#9;&#13;&#10;");
}

// Escapes fill a buffer that holds just the worst case of the text, up to
// the run of letters at its end, which is copied a block at a time: the
// block may run past the reservation, never past the buffer.
TEST(PacketTexts, TextsFitABufferOfTheirWorstCase) {
  for (int quotes = 0; quotes <= 20; ++quotes) {
    for (int letters = 0; letters <= 20; ++letters) {
      std::string utf8(static_cast<std::size_t>(quotes), '"');
      for (int k = 0; k < letters; ++k) utf8 += "ж";
      // Six bytes a character is the length of an escaped quote. For 2 quotes and 3 letters this
      // gives 5 * 6 + 7 = 37, while the text itself takes 2 * 6 + 3 * 2 = 18.
      const std::size_t worst = static_cast<std::size_t>(quotes + letters) * 6 + 7;
      PacketBuffer straight(worst, worst);
      ASSERT_TRUE(AppendTextUtf8(straight, utf8));
      // The reference text goes into a buffer with default sizes, so the tight one is the only
      // thing that differs besides the path.
      PacketBuffer from_bytes;
      AppendText(from_bytes, W1251(utf8));
      EXPECT_EQ(straight.view(), from_bytes.view()) << quotes << " " << letters;
    }
  }
}

TEST(PacketTexts, ForeignCharactersBecomeTheDefaultCharacter) {
  // The three bytes of the character give one question mark, not three; below, the stray byte is
  // replaced alone and the z after it survives.
  EXPECT_EQ(DecodeText("a\xE4\xB8\xADz"), "a?z");  // a CJK character
  EXPECT_EQ(DecodeText("a\xFFz"), "a?z");           // a stray byte
}

TEST(PacketBlobs, EveryByteSurvivesBase64) {
  // The lengths cover each remainder of division by three, the empty value included, and so each
  // amount of padding.
  for (std::size_t n : {0, 1, 2, 3, 4, 255, 256}) {
    ByteArray bytes;
    // 7 has no common factor with 256, so the 256 bytes of the longest case hold each byte value
    // exactly once.
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    std::string text = Written(FieldKind::kBlob, Variant::Bytes(bytes));
    // Groups of three bytes, the last one rounded up, give four characters each: 4 bytes make 6 /
    // 3 * 4 = 8 characters, and none make none.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    // Written as one binary kind and read as another, which works only while both share a single
    // form.
    auto back = DecodeValue(FieldKind::kGraphic, text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->bytes(), bytes);
  }
  EXPECT_EQ(Written(FieldKind::kBlob, Variant::Bytes({'M', 'a'})), "TWE=");
}

TEST(PacketValues, IntegersKeepTheirKindsRange) {
  EXPECT_EQ(DecodeValue(FieldKind::kSmallInt, "-32768")->small_int(), -32768);
  EXPECT_EQ(DecodeValue(FieldKind::kWord, "65535")->integer(), 65535);
  EXPECT_EQ(DecodeValue(FieldKind::kInteger, "-2147483648")->integer(), INT32_MIN);
  // 2 to the 32nd power does not fit a 32-bit integer; this kind is read into a double, and
  // written from one without a fraction or exponent.
  EXPECT_EQ(DecodeValue(FieldKind::kLargeInt, "4294967296")->dbl(), 4294967296.0);
  EXPECT_EQ(Written(FieldKind::kLargeInt, Variant::Double(4294967296.0)), "4294967296");
  EXPECT_EQ(Written(FieldKind::kInteger, Variant::Double(7)), "7");
  EXPECT_EQ(Written(FieldKind::kString, Variant::Integer(42)), "42");
  EXPECT_EQ(Written(FieldKind::kBoolean, Variant::Boolean(true)), "TRUE");
}

// The reader is strict: no blanks, hex, decimal comma or unfinished exponent, no empty number, no
// day missing from the calendar. A date and time need the T between them, so the engine's own form
// with a blank is refused. Base64 must come in whole groups of four with padding only at the end,
// which "abc" and "ab=c" break.
TEST(PacketValues, TextsThatAreNoValueOfTheKindAreRefused) {
  struct Case {
    FieldKind kind;
    const char* text;
  };
  const Case cases[] = {
      {FieldKind::kSmallInt, "40000"}, {FieldKind::kWord, "-1"},         {FieldKind::kInteger, "2147483648"},
      {FieldKind::kInteger, "1.5"},    {FieldKind::kInteger, ""},        {FieldKind::kInteger, " 1"},
      {FieldKind::kAutoInc, "0x10"},   {FieldKind::kFloat, "1,5"},       {FieldKind::kFloat, ""},
      {FieldKind::kCurrency, "1e"},    {FieldKind::kBoolean, "yes"},     {FieldKind::kDate, "2024-02-30"},
      {FieldKind::kDate, "20240131"},  {FieldKind::kTime, "24:00:00"},   {FieldKind::kTime, "12:00:00.5"},
      {FieldKind::kDateTime, "2024-01-31 12:00:00"}, {FieldKind::kBlob, "abc"}, {FieldKind::kGraphic, "ab=c"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeValue(c.kind, c.text)) << FieldKindName(c.kind) << " '" << c.text << "'";
  }
}

TEST(PacketValues, ValuesWithoutAFormOfTheKindAreNotWritten) {
  // One buffer serves all the calls, so its size of 0 at the end shows that no refused value left
  // a partial text behind.
  PacketBuffer out;
  EXPECT_FALSE(AppendValue(out, FieldKind::kInteger, Variant::String("abc")));
  EXPECT_FALSE(AppendValue(out, FieldKind::kSmallInt, Variant::Integer(70000)));
  // A double goes into an integer field only when it is whole: 7 is written above, 0.5 is not.
  EXPECT_FALSE(AppendValue(out, FieldKind::kInteger, Variant::Double(0.5)));
  // 1e12 days lies far beyond 2958465, which is 9999-12-31.
  EXPECT_FALSE(AppendValue(out, FieldKind::kDate, Variant::Double(1e12)));
  EXPECT_FALSE(AppendValue(out, FieldKind::kDate, Variant::Double(NAN)));
  EXPECT_FALSE(AppendValue(out, FieldKind::kFloat, Variant::Array({})));
  EXPECT_EQ(out.size(), 0u);
}

}  // namespace
}  // namespace dravel::packet
