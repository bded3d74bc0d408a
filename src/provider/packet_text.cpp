// Texts in packets: Windows-1251 <-> escaped UTF-8 attribute content.
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/byte_words.h"
#include "platform/cp1251.h"
#include "platform/text_runs.h"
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
  std::array<bool, 0x800> two_byte{};  // code points U+0080..U+07FF of the code page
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
            if (unit >= 0x80 && unit < 0x800) t.two_byte[unit] = true;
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

bool AppendTextUtf8(PacketBuffer& out, std::string_view utf8) {
  const TextTables& t = Tables();
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // At most the room AppendText takes for the text's Windows-1251 form, six
  // bytes a character; the characters are counted only where fewer bytes
  // than that are left under the buffer's limit, which is then met exactly
  // where AppendText meets it. A continuation byte has bit 7 set and bit 6
  // clear. The runs copied whole write up to 16 bytes ahead, into the
  // buffer's scratch.
  std::size_t room = n * 6 + sizeof(Escape::bytes);
  if (!out.Fits(room)) {
    std::size_t chars = n, i = 0;
    for (; i + 8 <= n; i += 8) chars -= words::ContinuationBytes(words::Load(in + i));
    for (; i < n; ++i) chars -= (in[i] & 0xC0) == 0x80;
    room = chars * 6 + sizeof(Escape::bytes);
  }
  static_assert(PacketBuffer::kScratch >= 16);
  char* p = out.Reserve(room);
  std::size_t i = 0;
  for (;;) {
    // ASCII that needs no escape, Russian letters and « »: their bytes are the
    // UTF-8 of their Windows-1251 bytes.
    const std::size_t run = runs::CopyLetterRun<'&', '<', '>', '"'>(in + i, n - i, p);
    p += run;
    i += run;
    if (i == n) break;
    const unsigned char c = in[i];
    if (c < 0x80) {
      const Escape& e = t.escape[c];
      std::memcpy(p, e.bytes, sizeof e.bytes);  // fixed size: cheaper than len bytes
      p += e.len;
      ++i;
      continue;
    }
    // Any other character of the code page in its shortest form is written
    // as it comes: its byte's UTF-8 is these very bytes.
    if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (in[i + 1] & 0xC0) == 0x80 &&
        t.two_byte[(c & 0x1F) << 6 | (in[i + 1] & 0x3F)]) {
      p[0] = static_cast<char>(c);
      p[1] = static_cast<char>(in[i + 1]);
      p += 2;
      i += 2;
      continue;
    }
    if (c >= 0xE0 && c < 0xF0 && i + 2 < n && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
      const char32_t cp = (c & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F);
      if (cp >= 0x800 && t.from_unicode.contains(cp)) {
        std::memcpy(p, in + i, 3);
        p += 3;
        i += 3;
        continue;
      }
    }
    return false;  // outside the code page, or not UTF-8: nothing committed
  }
  out.Commit(p);
  return true;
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
