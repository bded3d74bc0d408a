/*
 * Checks the text a Variant yields, the kinds that refuse to yield one, and equality between
 * Variants. Numbers and dates follow the process-wide C locale, so the tests that compare such
 * text set it through ScopedLocale first. Its destructor puts the earlier locale back for the
 * tests that run later in the same process.
 */
#include "platform/variant.h"

#include <gtest/gtest.h>
#include <locale.h>

#include "platform/errors.h"
#include "platform/locale_text.h"

namespace dravel {
namespace {

// Runs a block under a locale and puts the old one back.
class ScopedLocale {
 public:
  // The current name is copied into a string before the second setlocale call, which may overwrite
  // the buffer the first one returned.
  explicit ScopedLocale(const char* name) : old_(setlocale(LC_ALL, nullptr)) {
    ok_ = setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { setlocale(LC_ALL, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

TEST(VariantText, EachKindInTheCLocale) {
  ScopedLocale c("C");
  struct Case {
    Variant v;
    std::string text;
  };
  // A date counts days and carries the time as its fraction, so 36526.5 adds 12:00:00 while 36526
  // prints no time. U+0410 becomes the CP1251 byte C0; U+4E2D has no such byte and becomes a
  // question mark.
  const Case cases[] = {
      {Variant(), ""},
      {Variant::SmallInt(-7), "-7"},
      {Variant::Integer(5), "5"},
      {Variant::Byte(255), "255"},
      {Variant::Double(2.5), "2.5"},
      {Variant::Double(0.1), "0.1"},
      {Variant::Double(1e20), "1E+20"},
      {Variant::Currency(12.5), "12.5"},
      {Variant::Currency(3), "3"},
      {Variant::Currency(-0.1234), "-0.1234"},
      {Variant::Boolean(true), "True"},
      {Variant::Boolean(false), "False"},
      {Variant::String("SELECT \xC0"), "SELECT \xC0"},
      {Variant::WideString(u"SELECT \u0410\u4E2D"), "SELECT \xC0?"},
      {Variant::Date(36526), "01/01/00"},                 // 2000-01-01
      {Variant::Date(36526.5), "01/01/00 12:00:00"},
      {Variant::Date(2), "01/01/00"},                     // 1900-01-01
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.ToText(), c.text) << KindName(c.v.kind());
}

TEST(VariantText, LocaleDecidesSeparatorAndDateFormat) {
  ScopedLocale ru("ru_RU.UTF-8");
  ASSERT_TRUE(ru.ok()) << "ru_RU.UTF-8 is not installed (scripts/setup.sh generates it)";
  EXPECT_EQ(Variant::Double(2.5).ToText(), "2,5");
  EXPECT_EQ(Variant::Currency(12.5).ToText(), "12,5");
  EXPECT_EQ(Variant::Date(36526).ToText(), "01.01.2000");
}

TEST(VariantText, KindsWithoutTextFormFail) {
  const Variant no_text[] = {Variant::Null(), Variant::Array({Variant::Integer(1)}), Variant::Bytes({1, 2})};
  for (const auto& v : no_text) {
    try {
      v.ToText();
      FAIL() << KindName(v.kind());
    } catch (const VariantError& e) {
      EXPECT_STREQ(e.what(), "Invalid variant type conversion");
    }
  }
}

TEST(VariantValue, KindsAndEquality) {
  EXPECT_TRUE(Variant().is_empty());
  EXPECT_TRUE(Variant::Null().is_null());
  // Equality includes the kind, so the same number 1 held as Double, Currency or Date makes
  // unequal Variants.
  EXPECT_NE(Variant::Double(1), Variant::Currency(1));
  EXPECT_NE(Variant::Double(1), Variant::Date(1));
  EXPECT_EQ(Variant::Array({Variant::String("a"), Variant()}), Variant::Array({Variant::String("a"), Variant()}));
  EXPECT_EQ(Variant::Bytes({1, 2}).bytes().size(), 2u);
}

}  // namespace
}  // namespace dravel
