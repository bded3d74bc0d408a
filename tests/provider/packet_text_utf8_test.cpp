// A text field's value written straight from its UTF-8 gives the very bytes
// of the value written from its Windows-1251 form, as the engine reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text_codec.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "provider/data_packet_writer.h"

namespace dravel {
namespace {

struct Case {
  const char* name;
  std::string utf8;
  bool straight;  // whether the UTF-8 goes into the packet as it is
};

// A count of zero or less gives an empty string.
std::string Repeat(std::string_view part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// The bool says whether TextUtf8 should take the text. It is false for characters Windows-1251
// lacks, such as ѐ beside the accepted Ёё, and for bytes that are not valid UTF-8: stray, cut,
// overlong or surrogate sequences. Texts holding a zero byte need their explicit length, or they
// would end at it. Literals such as "ab\x80" "cd" are split because a hex escape swallows every
// hex digit after it, and c and d are such digits.
std::vector<Case> Cases() {
  return {
      {"empty", "", true},
      {"ascii", "Plain text, with commas; and digits 0123456789", true},
      {"markup", "a&b<c>d\"e'f &amp; <ROW/>", true},
      {"controls", std::string("tab\there\nline\rcr\x01\x1f\x7f end", 24), true},
      {"nul", std::string("a\0b", 3), true},
      {"blanks", "  trailing blanks   ", true},
      {"cyrillic", "Привет, мир! Ёё Ўў Її Єє Ґґ", true},
      {"cyrillic beside the letters", "ЯяАаЂђЃѓЉљЌќЎўЏџ", true},
      {"cyrillic outside the code page", "Буква ѐ", false},
      {"letters up to a block's end", "Съешь же ещё этих мягких\"<булок>", true},
      {"signs", "«quoted» – dash — € № ™ … „low“ ‘single’ • † ‰", true},
      {"latin1 signs", "§ © ® ° ± µ ¶ · ¤ ¦ ¬ \xC2\xA0nbsp", true},
      {"mixed ascii runs", "ID_0001 Иванов Иван Иванович, ул. Ленина 12-34", true},
      {"long", Repeat("Очень длинный текст & <много> \"кавычек\" 0123456789; ", 4000), true},
      {"long ascii", Repeat("abcdefgh", 20000), true},
      {"outside the code page", "日本語 and ä ö ü ß", false},
      {"four bytes", "smile \xF0\x9F\x98\x80 end", false},
      {"private use", "\xEE\x80\x81 raw byte mark", false},
      {"replacement char", "\xEF\xBF\xBD", false},
      {"stray continuation", "ab\x80" "cd", false},
      {"cut two-byte", "abc\xD0", false},
      {"cut three-byte", "abc\xE2\x82", false},
      {"overlong slash", "a\xC0\xAF" "b", false},
      {"overlong cyrillic", "\xE0\x90\x90", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"late bad byte", Repeat("Текст ", 500) + "\xFF", false},
  };
}

const FieldKind kTextKinds[] = {FieldKind::kString, FieldKind::kFixedChar, FieldKind::kMemo, FieldKind::kFmtMemo};

// The second column follows the tested one, so a refused or half-written first value would shift
// or spoil what comes after it and show in the comparison.
TEST(PacketTextUtf8, WritesTheBytesOfTheWindows1251Path) {
  for (FieldKind kind : kTextKinds) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name);
      std::vector<FieldDef> fields = {FieldDef{"A", kind, 20, false, ""}, FieldDef{"B", kind, 20, false, ""}};
      std::string cp1251;
      // Done for texts outside the code page too: both writers then get the same converted string,
      // whatever the conversion made of the foreign characters.
      Utf8ToCp1251Into(c.utf8, cp1251);
      DataPacketWriter old_way(fields);
      old_way.BeginRow();
      old_way.Value(Variant::String(cp1251));
      old_way.Text("after");
      old_way.EndRow();
      DataPacketWriter new_way(fields);
      new_way.BeginRow();
      const bool straight = new_way.TextUtf8(c.utf8);
      // On false the caller still owes the row its first column, so the value goes in by the other
      // path.
      if (!straight) new_way.Value(Variant::String(cp1251));
      new_way.Text("after");  // a refused value leaves nothing behind
      new_way.EndRow();
      // The bytes alone can't show which path was taken, since the fallback would produce equal
      // packets even if TextUtf8 refused everything.
      EXPECT_EQ(straight, c.straight);
      EXPECT_EQ(old_way.Finish(), new_way.Finish());
    }
  }
}

// Every character of the code page, alone and between others.
TEST(PacketTextUtf8, EveryByteOfTheCodePage) {
  std::vector<FieldDef> fields = {FieldDef{"A", FieldKind::kString, 20, false, ""}};
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    // The neighbours put a plain letter before and after the tested byte, so a switch between
    // kinds of characters is crossed on both sides.
    const std::string cp1251 = "x" + std::string(1, static_cast<char>(b)) + "y";
    std::string utf8 = Cp1251ToUtf8(cp1251);
    std::string back;
    // The comparison uses the text converted back rather than cp1251 itself, so both writers start
    // from the same UTF-8 even if a byte does not return as itself.
    Utf8ToCp1251Into(utf8, back);
    DataPacketWriter old_way(fields);
    old_way.BeginRow();
    old_way.Value(Variant::String(back));
    old_way.EndRow();
    DataPacketWriter new_way(fields);
    new_way.BeginRow();
    if (!new_way.TextUtf8(utf8)) new_way.Value(Variant::String(back));
    new_way.EndRow();
    EXPECT_EQ(old_way.Finish(), new_way.Finish());
  }
}

// A packet limit is met where the Windows-1251 path meets it.
TEST(PacketTextUtf8, LimitMetAsBefore) {
  std::vector<FieldDef> fields = {FieldDef{"A", FieldKind::kMemo, 0, false, ""}};
  const std::string utf8 = Repeat("Ж", 3000);
  std::string cp1251;
  Utf8ToCp1251Into(utf8, cp1251);
  int refused = 0, taken = 0;
  // The range starts at 3000 letters times six bytes, the per-character worst case that
  // TextsFitABufferOfTheirWorstCase also counts with, though each letter takes only two bytes of
  // UTF-8. The step of 7 gives 143 limits, 18000 to 18994.
  for (std::size_t limit = 18000; limit < 19000; limit += 7) {
    SCOPED_TRACE(limit);
    bool old_threw = false, new_threw = false;
    try {
      // A fresh writer for each try, left without EndRow and Finish: just the throw matters here,
      // not the packet.
      DataPacketWriter w(fields, 4096, limit);
      w.BeginRow();
      w.Value(Variant::String(cp1251));
    } catch (const Error&) {
      old_threw = true;
    }
    try {
      DataPacketWriter w(fields, 4096, limit);
      w.BeginRow();
      if (!w.TextUtf8(utf8)) w.Value(Variant::String(cp1251));
    } catch (const Error&) {
      new_threw = true;
    }
    EXPECT_EQ(old_threw, new_threw);
    (old_threw ? refused : taken) += 1;
  }
  EXPECT_GT(refused, 0);  // the limits tried lie on both sides of the text
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace dravel
