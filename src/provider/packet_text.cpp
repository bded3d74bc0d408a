// Texts in packets: Windows-1251 <-> escaped UTF-8 attribute content.
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/cp1251.h"
#include "provider/packet_values.h"

namespace dravel::packet {
namespace {

// What one Windows-1251 byte becomes in attribute content.
struct Escape {
  std::uint8_t len = 0;
  char bytes[7] = {};
};

// Characters U+E000..U+E0FF stand for raw bytes: Windows-1251 text never
// holds a private-use character, so the mapping is unambiguous.
constexpr char32_t kRawByteBase = 0xE000;

void PutUtf8(Escape& e, char32_t cp) {
  if (cp < 0x80) {
    e.bytes[e.len++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    e.bytes[e.len++] = static_cast<char>(0xC0 | (cp >> 6));
    e.bytes[e.len++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    e.bytes[e.len++] = static_cast<char>(0xE0 | (cp >> 12));
    e.bytes[e.len++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    e.bytes[e.len++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct TextTables {
  std::array<Escape, 256> escape;
  std::array<bool, 256> plain{};  // written as the byte itself
  std::unordered_map<char32_t, char> from_unicode;
};

const TextTables& Tables() {
  static const TextTables tables = [] {
    TextTables t;
    for (int b = 0; b < 256; ++b) {
      Escape& e = t.escape[b];
      auto set = [&e](std::string_view s) {
        e.len = static_cast<std::uint8_t>(s.size());
        std::memcpy(e.bytes, s.data(), s.size());
      };
      char16_t unit = Cp1251ToUtf16(std::string(1, static_cast<char>(b)))[0];
      switch (b) {
        case '&': set("&amp;"); break;
        case '<': set("&lt;"); break;
        case '>': set("&gt;"); break;
        case '"': set("&quot;"); break;
        case '\t': set("&#9;"); break;
        case '\n': set("&#10;"); break;
        case '\r': set("&#13;"); break;
        default:
          if (b < 0x20 || unit == u'\uFFFD') {
            PutUtf8(e, kRawByteBase + b);
          } else {
            PutUtf8(e, unit);
            t.from_unicode.emplace(unit, static_cast<char>(b));
          }
      }
      t.plain[b] = b >= 0x20 && b < 0x80 && e.len == 1;
    }
    return t;
  }();
  return tables;
}

}  // namespace

void AppendText(PacketBuffer& out, std::string_view cp1251) {
  const TextTables& t = Tables();
  // Six bytes at most per character, plus the slack of the fixed-size copy.
  char* p = out.Reserve(cp1251.size() * 6 + sizeof(Escape::bytes));
  for (char ch : cp1251) {
    auto b = static_cast<unsigned char>(ch);
    if (t.plain[b]) {
      *p++ = ch;
    } else {
      const Escape& e = t.escape[b];
      std::memcpy(p, e.bytes, sizeof e.bytes);  // fixed size: cheaper than len bytes
      p += e.len;
    }
  }
  out.Commit(p);
}

std::string DecodeText(std::string_view utf8) {
  const TextTables& t = Tables();
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    char32_t cp = c & (0xFF >> (len + 1));
    bool ok = len > 0 && i + len <= utf8.size();
    for (int k = 1; ok && k < len; ++k) {
      auto cc = static_cast<unsigned char>(utf8[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (!ok) {  // a stray or cut byte
      out.push_back(kCp1251DefaultChar);
      ++i;
      continue;
    }
    i += len;
    if (cp >= kRawByteBase && cp < kRawByteBase + 0x100) {
      out.push_back(static_cast<char>(cp - kRawByteBase));
    } else {
      auto it = t.from_unicode.find(cp);
      out.push_back(it == t.from_unicode.end() ? kCp1251DefaultChar : it->second);
    }
  }
  return out;
}

}  // namespace dravel::packet
