#include "engine/text_codec.h"

#include <array>
#include <cstring>

#include "platform/byte_words.h"
#include "platform/cp1251.h"

namespace dravel {
namespace {

// The code page's characters outside ASCII lie below U+0800 (Cyrillic,
// Latin-1 signs) or in U+2000..U+21FF (dashes, quotes, the euro, numero);
// one table for each range.
struct Tables {
  std::array<char, 0x800> low;
  std::array<char, 0x200> punctuation;
};

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables t;
    t.low.fill(kCp1251DefaultChar);
    t.punctuation.fill(kCp1251DefaultChar);
    for (int c = 0; c < 0x80; ++c) t.low[c] = static_cast<char>(c);
    for (int b = 0x80; b < 0x100; ++b) {
      char byte = static_cast<char>(b);
      std::u16string unit = Cp1251ToUtf16(std::string_view(&byte, 1));
      char16_t u = unit.empty() ? 0 : unit[0];
      if (u < 0x80 || u == 0xFFFD) continue;
      if (u < 0x800) t.low[u] = byte;
      if (u >= 0x2000 && u < 0x2200) t.punctuation[u - 0x2000] = byte;
    }
    return t;
  }();
  return tables;
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A code point of a longer form; an overlong form reads as what it encodes.
char Lookup(const Tables& tables, unsigned cp) {
  if (cp < 0x800) return tables.low[cp];
  if (cp >= 0x2000 && cp < 0x2200) return tables.punctuation[cp - 0x2000];
  return kCp1251DefaultChar;
}

}  // namespace

void Utf8ToCp1251Into(std::string_view utf8, std::string& out) {
  const Tables& tables = GetTables();
  out.resize(utf8.size());  // never longer than its UTF-8 form
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size(), i = 0, o = 0;
  while (i < n) {
    unsigned char c = in[i];
    if (c < 0x80 && i + 8 <= n && !words::HasHigh(words::Load(in + i))) {  // eight ASCII bytes
      std::memcpy(out.data() + o, in + i, 8);
      i += 8;
      o += 8;
    } else if (c < 0x80) {
      out[o++] = static_cast<char>(c);
      ++i;
    } else if (c >= 0xC0 && c < 0xE0 && i + 1 < n && Continuation(in[i + 1])) {
      out[o++] = tables.low[((c & 0x1F) << 6) | (in[i + 1] & 0x3F)];
      i += 2;
    } else if (c >= 0xE0 && c < 0xF0 && i + 2 < n && Continuation(in[i + 1]) && Continuation(in[i + 2])) {
      out[o++] = Lookup(tables, ((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
      i += 3;
    } else if (c >= 0xF0 && i + 3 < n && Continuation(in[i + 1]) && Continuation(in[i + 2]) &&
               Continuation(in[i + 3])) {
      out[o++] = Lookup(tables, ((c & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6) |
                                    (in[i + 3] & 0x3F));
      i += 4;
    } else {  // a stray or cut byte
      out[o++] = kCp1251DefaultChar;
      ++i;
    }
  }
  out.resize(o);
}

size_t Utf8CharCount(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace dravel
