// Fuzz target of the request text: the value of a data request becomes
// Windows-1251 text (Variant::ToText), which a NUL cuts, which is split into
// lines, whose first characters choose the job on ProviderS0, and which as
// SQL text is searched for parameters and for the table that takes edits.
//
// Input: one byte choosing the value's kind (modulo 13, in the order of
// Variant::Kind; bit 7 set: the Russian locale instead of "C", where there
// is one), then its content: the number's bytes (little-endian, zeros where
// short), the text's bytes, or the wide text's UTF-16LE units.
//
// Checks, for every input:
// - null, arrays and byte arrays fail with VariantError "Invalid variant type
//   conversion" and nothing else fails; texts stay as they are, wide texts
//   convert unit by unit (a surrogate pair or a character the code page lacks
//   becomes one "?"); numbers read back as the value (to 15 digits for
//   doubles, 4 decimals for currency; read as long doubles, since 15
//   digits round the largest doubles past a double's range); a date of the
//   years 1 to 9999 reads back, through the locale's own date and time
//   formats, as its day and time to the second (the whole part the day, the
//   fraction's size the time), and any other date fails as a value without
//   text form; truth values are "True"/"False";
// - Windows-1251 text survives UTF-8 and UTF-16 and back (the unassigned
//   byte 0x98 comes back as "?");
// - CutAtNul gives the text up to its first NUL;
// - SplitLines agrees with a reading that turns CR LF and lone CR into LF
//   and splits there; lines written with CR LF split into the same lines;
// - ClassifyS0Request follows the first character and the first six;
// - ParseSqlParams puts one "?" in place of each parameter and changes the
//   number of "?" in no other way; FirstTableAfterFrom gives no empty name;
// - the not-registered log tail of a workstation check is the marker, the
//   address and the not-registered text, with no control character but TAB.
#include <iconv.h>
#include <langinfo.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/s0_request.h"
#include "commands/workstation_check.h"
#include "engine/params.h"
#include "fuzz_check.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/text_lines.h"
#include "platform/variant.h"
#include "provider/update_target.h"

namespace dravel {
namespace {

[[noreturn]] void Fail(const char* what) { fuzz::Fail("request text", what); }

// ---- The value ----

template <typename T>
T Number(std::string_view payload) {
  std::array<char, sizeof(T)> bytes{};
  std::memcpy(bytes.data(), payload.data(), std::min(payload.size(), bytes.size()));
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

Variant MakeValue(std::uint8_t selector, std::string_view payload) {
  switch (selector % 13) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant::SmallInt(Number<std::int16_t>(payload));
    case 3: return Variant::Integer(Number<std::int32_t>(payload));
    case 4: return Variant::Byte(Number<std::uint8_t>(payload));
    case 5: return Variant::Double(Number<double>(payload));
    case 6: return Variant::Currency(Number<double>(payload));
    case 7: return Variant::Date(Number<double>(payload));
    case 8: return Variant::Boolean(Number<std::uint8_t>(payload) & 1);
    case 9: return Variant::String(std::string(payload));
    case 10: {
      std::u16string wide(payload.size() / 2, u'\0');
      for (std::size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<std::uint8_t>(payload[2 * i]) |
                                        static_cast<std::uint8_t>(payload[2 * i + 1]) << 8);
      }
      return Variant::WideString(std::move(wide));
    }
    case 11: return Variant::Array({Variant::String(std::string(payload))});
    default: return Variant::Bytes(ByteArray(payload.begin(), payload.end()));
  }
}

// ---- Reference readings ----

// Windows-1251 byte of each UTF-16 unit outside the surrogates, straight from
// iconv; '?' where the code page has none.
const std::array<char, 0x10000>& UnitToByte() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<char, 0x10000>>();
    t->fill('?');
    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) Fail("iconv has no WINDOWS-1251");
    for (std::uint32_t u = 0; u < 0x10000; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
      char out[4];
      char* inp = in;
      char* outp = out;
      std::size_t inleft = 2, outleft = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1) && outleft == 3) {
        (*t)[u] = out[0];
      }
    }
    iconv_close(cd);
    return t;
  }();
  return *table;
}

std::string ReferenceWideText(std::u16string_view wide) {
  std::string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char16_t u = wide[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
    out.push_back(u >= 0xD800 && u <= 0xDFFF ? '?' : UnitToByte()[u]);
  }
  return out;
}

std::vector<std::string> ReferenceLines(std::string_view text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lf.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lf.push_back(text[i]);
    }
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = lf.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(lf.substr(start, end - start));
  }
  if (start < lf.size()) lines.push_back(lf.substr(start));
  return lines;
}

// The number `text` spells, read in the current locale. Read as a long double:
// fifteen digits round the largest doubles up past the double range
// (DBL_MAX is written 1.79769313486232E+308), which a double reads as infinity.
long double ReadNumber(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long double v = std::strtold(text.c_str(), &end);
  if (end != text.c_str() + text.size()) Fail("number text with more than a number");
  return v;
}

bool IsIntegerText(const std::string& text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  return i < text.size() && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                                        [](char c) { return c >= '0' && c <= '9'; });
}

// The day and time of a day count to the second, as the system counts them.
std::tm ReferenceDayTime(double days) {
  double whole = std::trunc(days);
  long long seconds = std::llround(std::fabs(days - whole) * 86400.0);
  auto day = static_cast<std::int64_t>(whole);
  if (seconds >= 86400) {
    seconds -= 86400;
    ++day;
  }
  const CivilDate c = CivilFromDays(day + kDayCountEpoch);
  std::tm tm{};
  tm.tm_year = static_cast<int>(c.year - 1900);
  tm.tm_mon = static_cast<int>(c.month) - 1;
  tm.tm_mday = static_cast<int>(c.day);
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  tm.tm_sec = static_cast<int>(seconds % 60);
  return tm;
}

void CheckDateText(double days, const std::string& text) {
  const std::tm expected = ReferenceDayTime(days);
  const bool has_time = expected.tm_hour || expected.tm_min || expected.tm_sec;
  std::string format = nl_langinfo(D_FMT);
  if (has_time) format += std::string(" ") + nl_langinfo(T_FMT);
  std::tm got{};
  const char* end = strptime(text.c_str(), format.c_str(), &got);
  if (end == nullptr || *end != '\0') Fail("date text is not in the locale's format");
  // A two-digit year keeps only the year's last two digits.
  const bool short_year = std::strstr(nl_langinfo(D_FMT), "%y") != nullptr;
  const int year = got.tm_year + 1900, expected_year = expected.tm_year + 1900;
  if ((short_year ? year % 100 != expected_year % 100 : year != expected_year) || got.tm_mon != expected.tm_mon ||
      got.tm_mday != expected.tm_mday || got.tm_hour != expected.tm_hour || got.tm_min != expected.tm_min ||
      got.tm_sec != expected.tm_sec) {
    Fail("date text names another day or time");
  }
}

// ---- Checks ----

std::optional<std::string> CheckToText(const Variant& v) {
  std::string text;
  try {
    text = v.ToText();
  } catch (const VariantError& e) {
    if (std::string_view(e.what()) != "Invalid variant type conversion") Fail("conversion error text");
    const bool no_text = v.kind() == Variant::Kind::kNull || v.kind() == Variant::Kind::kArray ||
                         v.kind() == Variant::Kind::kBytes ||
                         (v.kind() == Variant::Kind::kDate && !(v.date() > -693594.0 && v.date() < 2958466.0));
    if (!no_text) Fail("a value with a text form was refused");
    return std::nullopt;
  }
  using K = Variant::Kind;
  switch (v.kind()) {
    case K::kEmpty:
      if (!text.empty()) Fail("empty value gave text");
      break;
    case K::kNull:
    case K::kArray:
    case K::kBytes: Fail("a value without text form gave text");
    case K::kSmallInt:
    case K::kInteger:
    case K::kByte: {
      const long long expected = v.kind() == K::kSmallInt ? v.small_int() : v.kind() == K::kInteger ? v.integer() : v.byte();
      if (!IsIntegerText(text) || std::strtoll(text.c_str(), nullptr, 10) != expected) Fail("integer text");
      break;
    }
    case K::kDouble: {
      const double d = v.dbl();
      if (std::isnan(d)) {
        if (text != "NAN") Fail("NaN text");
      } else if (std::isinf(d)) {
        if (text != (d > 0 ? "INF" : "-INF")) Fail("infinity text");
      } else if (!(std::fabs(ReadNumber(text) - d) <= std::fabs(static_cast<long double>(d)) * 1e-14L)) {
        Fail("double text does not read back to 15 digits");
      }
      break;
    }
    case K::kCurrency: {
      const double c = v.currency();
      if (std::isfinite(c) ? !(std::fabs(ReadNumber(text) - c) <= 0.00005L + std::fabs(static_cast<long double>(c)) * 1e-15L)
                           : text.find(std::isnan(c) ? "nan" : "inf") == std::string::npos) {
        Fail("currency text does not read back to 4 decimals");
      }
      break;
    }
    case K::kDate:
      if (!(v.date() > -693594.0 && v.date() < 2958466.0)) Fail("a day outside the calendar got a text");
      CheckDateText(v.date(), text);
      break;
    case K::kBoolean:
      if (text != (v.boolean() ? "True" : "False")) Fail("truth value text");
      break;
    case K::kString:
      if (text != v.string()) Fail("single-byte text changed");
      break;
    case K::kWideString:
      if (text != ReferenceWideText(v.wide_string())) Fail("wide text converted otherwise than unit by unit");
      break;
  }
  return text;
}

void CheckCodePage(std::string_view text) {
  std::string expected(text);
  std::replace(expected.begin(), expected.end(), '\x98', '?');
  if (Utf8ToCp1251(Cp1251ToUtf8(text)) != expected) Fail("text changed through UTF-8");
  if (Utf16ToCp1251(Cp1251ToUtf16(text)) != expected) Fail("text changed through UTF-16");
}

void CheckLines(std::string_view text) {
  const std::string_view cut = CutAtNul(text);
  if (cut.find('\0') != std::string_view::npos || text.substr(0, cut.size()) != cut ||
      (cut.size() < text.size() && text[cut.size()] != '\0')) {
    Fail("CutAtNul does not end the text at its first NUL");
  }
  const TextLines lines = SplitLines(cut);
  if (lines != ReferenceLines(cut)) Fail("lines differ from the reference reading");
  if (SplitLines(JoinLinesCrLf(lines)) != lines) Fail("lines written with CR LF split otherwise");
}

void CheckS0(std::string_view text) {
  S0Job expected = S0Job::kQueryText;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    expected = S0Job::kArchive;
  } else if (text.substr(0, 6) == "702467" || text.substr(0, 6) == "161226") {
    expected = S0Job::kWorkstationCheck;
  }
  if (ClassifyS0Request(text) != expected) Fail("S0 request classified wrongly");
  if (expected != S0Job::kWorkstationCheck) return;
  const std::string_view address = text.size() > 6 ? text.substr(6, 14) : std::string_view();
  const std::string tail = LogLineTail(text.substr(0, 6), address, "");
  for (char c : tail) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') Fail("control character in a log line");
  }
  // The marker, the address as sent (but its control characters) and the text.
  const std::string_view marker = text.substr(0, 6) == "161226" ? "====" : "";
  const std::string not_registered = W1251("*******Не зарегистрирован!!!!!!!!");
  if (tail.size() != marker.size() + address.size() + not_registered.size() || !fuzz::StartsWith(tail, marker) ||
      tail.compare(tail.size() - not_registered.size(), std::string::npos, not_registered) != 0) {
    Fail("log line tail is not marker, address and the not-registered text");
  }
}

void CheckSql(std::string_view text) {
  const std::string sql = JoinLinesCrLf(SplitLines(CutAtNul(text)));  // the query's SQL text
  const ParsedSql parsed = ParseSqlParams(sql);
  if (parsed.text.size() > sql.size()) Fail("parameters made the text longer");
  std::size_t in_names = 0;
  for (const std::string& name : parsed.names) {  // empty only when written as "" (or '' or ``)
    in_names += static_cast<std::size_t>(std::count(name.begin(), name.end(), '?'));
  }
  const auto marks = [](std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '?')); };
  if (marks(parsed.text) + in_names != marks(sql) + parsed.names.size()) Fail("markers differ from parameters");
  if (auto table = FirstTableAfterFrom(sql); table && table->empty()) Fail("empty table name");
}

}  // namespace
}  // namespace dravel

namespace {

// The locales the texts are written in: the plain one, and a Russian one
// (decimal comma, day.month.year) where the machine has it.
const char* const kLocales[] = {"C", "ru_RU.UTF-8"};

void UseLocale(bool russian) {
  static const char* current = nullptr;
  const char* wanted = kLocales[russian ? 1 : 0];
  if (current == wanted) return;
  if (std::setlocale(LC_ALL, wanted) == nullptr) std::setlocale(LC_ALL, kLocales[0]);
  current = wanted;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  dravel::UnitToByte();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace dravel;
  if (size == 0) return 0;
  const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
  UseLocale(data[0] & 0x80);
  const Variant value = MakeValue(data[0] & 0x7F, payload);
  const std::optional<std::string> text = CheckToText(value);
  if (!text) return 0;
  CheckCodePage(*text);
  CheckLines(*text);
  CheckS0(*text);  // the commands read the whole text, NULs included
  CheckSql(*text);
  return 0;
}
