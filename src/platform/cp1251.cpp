/*
 * Converts text one character at a time between Windows-1251 and UTF-8 or UTF-16. Each conversion
 * goes through a helper for a single character, ToByte into the code page and ToUnit out of it.
 * Both answer ASCII directly and look up the rest in the tables that GetTables builds at first
 * need. Text that does not convert yields a substitute character, not an error; the one exception
 * thrown on purpose comes from building the tables.
 */
#include "platform/cp1251.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace dravel {
namespace {

// Windows-1251 is one byte a character, so one table each way covers it;
// iconv fills them once, which keeps the hot paths free of iconv calls.
struct Tables {
  std::array<char16_t, 256> to_unicode{};          // 0 where the byte is unassigned
  std::unordered_map<char16_t, unsigned char> from_unicode;
};

const Tables& GetTables() {
  // A local static is initialised once even when several threads arrive together, and is read
  // without a lock after that. If the lambda throws, the next call tries again.
  static const Tables tables = [] {
    Tables t;
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: WINDOWS-1251 is not available");
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char out[4];
      char* inp = &in;
      char* outp = out;
      size_t inleft = 1, outleft = sizeof out;
      // Returns the descriptor to its initial state, so that a byte iconv refused cannot affect
      // the next one.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // A byte counts as assigned only when iconv writes exactly one UTF-16 unit, which leaves 2
      // of the 4 bytes of `out`. For 0xC0 these are 10 04, low byte first, hence U+0410.
      if (iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<size_t>(-1) && outleft == 2) {
        char16_t u = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                           (static_cast<unsigned char>(out[1]) << 8));
        t.to_unicode[b] = u;
        t.from_unicode.emplace(u, static_cast<unsigned char>(b));
      }
    }
    iconv_close(cd);
    t.to_unicode[0] = 0;
    return t;
  }();
  return tables;
}

char ToByte(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  // Must come before the cast to char16_t below: U+10410 would be cut to U+0410 and come out as a
  // Cyrillic letter.
  if (cp > 0xFFFF) return kCp1251DefaultChar;
  const auto& map = GetTables().from_unicode;
  auto it = map.find(static_cast<char16_t>(cp));
  return it == map.end() ? kCp1251DefaultChar : static_cast<char>(it->second);
}

char16_t ToUnit(unsigned char b) {
  if (b < 0x80) return b;
  char16_t u = GetTables().to_unicode[b];
  return u ? u : u'\uFFFD';  // the one unassigned byte (0x98)
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The lead byte tells the length; 0 marks a continuation byte with no lead. Each failure below
    // skips one byte only, so a text that ends in E2 82 gives two "?".
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > utf8.size()) {  // a stray or cut byte
      out.push_back(kCp1251DefaultChar);
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. D0 90
    // gives 0x10, then 0x10 << 6 | 0x10 = 0x410.
    char32_t cp = c & (0xFF >> (len + 1));
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(kCp1251DefaultChar);
      ++i;
      continue;
    }
    out.push_back(ToByte(cp));
    i += len;
  }
  return out;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char ch : cp1251) AppendUtf8(out, ToUnit(static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf16ToCp1251(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char16_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDFFF) {  // a surrogate pair, or half of one: outside the code page
      // Steps over the second half of a whole pair, so that one character gives one "?"; a lone
      // half gives its own.
      if (u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) ++i;
      out.push_back(kCp1251DefaultChar);
      continue;
    }
    out.push_back(ToByte(u));
  }
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view cp1251) {
  std::u16string out;
  out.reserve(cp1251.size());
  for (char ch : cp1251) out.push_back(ToUnit(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace dravel
