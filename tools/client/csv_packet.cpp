#include "client/csv_packet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/cell_text.h"
#include "client/csv.h"
#include "platform/cp1251.h"
#include "platform/text_runs.h"

namespace dravel::client {

namespace {

constexpr char32_t kRawByteBase = 0xE000;  // U+E000 + byte: a byte XML cannot carry

struct Utf8Char {
  std::uint8_t len = 0;
  char bytes[3] = {};
};

// How a text value's characters come back: attribute content -> the
// Windows-1251 byte the server holds (as packet::DecodeText reads it) -> that
// byte's UTF-8, as the Variant-based output writes it. Built once.
struct TextTable {
  std::array<std::int16_t, 0x800> low;               // code points below U+0800: byte, or -1
  std::vector<std::pair<char32_t, std::uint8_t>> high;  // the rest of the code page, sorted
  std::array<Utf8Char, 256> utf8;                     // each byte's UTF-8

  std::optional<std::uint8_t> Byte(char32_t cp) const {
    if (cp >= kRawByteBase && cp < kRawByteBase + 0x100) return static_cast<std::uint8_t>(cp - kRawByteBase);
    if (cp < low.size()) {
      if (low[cp] < 0) return std::nullopt;
      return static_cast<std::uint8_t>(low[cp]);
    }
    auto it = std::lower_bound(high.begin(), high.end(), std::pair<char32_t, std::uint8_t>(cp, 0));
    if (it == high.end() || it->first != cp) return std::nullopt;
    return it->second;
  }
};

const TextTable& Table() {
  static const TextTable table = [] {
    TextTable t;
    t.low.fill(-1);
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      const std::string utf8 = Cp1251ToUtf8(byte);
      t.utf8[b].len = static_cast<std::uint8_t>(utf8.size());
      std::memcpy(t.utf8[b].bytes, utf8.data(), utf8.size());
      const char32_t unit = Cp1251ToUtf16(byte)[0];
      // The packet writes these bytes escaped or as U+E000 + byte; their own
      // code points (from an over-long form) do not read back as them.
      const bool escaped = b < 0x20 || unit == 0xFFFD || b == '&' || b == '<' || b == '>' || b == '"';
      if (escaped) continue;
      if (unit < t.low.size()) {
        t.low[unit] = static_cast<std::int16_t>(b);
      } else {
        t.high.emplace_back(unit, static_cast<std::uint8_t>(b));
      }
    }
    std::sort(t.high.begin(), t.high.end());
    return t;
  }();
  return table;
}

// CSV of text attribute content: quoted when empty or when it holds a comma,
// a quote, CR or LF (a quote doubled). REQUIRES: room for 2 * n + 32 bytes at `p`.
char* PutText(const char* text, std::size_t n, char* p) {
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  const TextTable& t = Table();
  char* const start = p;
  // Known only on the way, since a raw byte (U+E000 + byte) may be a comma
  // too: what is written so far moves over for the opening quote then.
  bool quoted = false;
  auto put_ascii = [&](char c) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      if (!quoted) {
        std::memmove(start + 1, start, static_cast<std::size_t>(p - start));
        *start = '"';
        ++p;
        quoted = true;
      }
      if (c == '"') *p++ = '"';
    }
    *p++ = c;
  };
  std::size_t i = 0;
  for (;;) {
    // ASCII but a comma or quote, Russian letters and « » (whose bytes are their
    // UTF-8, C2 and above: not over-long), as they are.
    const std::size_t run = runs::CopyLetterRun<',', '"'>(in + i, n - i, p);
    p += run;
    i += run;
    if (i == n) break;
    const unsigned char c = in[i];
    if (c < 0x80) {
      put_ascii(static_cast<char>(c));
      ++i;
      continue;
    }
    // Another two-byte character of the code page.
    if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
      const char32_t two = (c & 0x1F) << 6 | (in[i + 1] & 0x3F);
      if (t.low[two] >= 0) {
        p[0] = static_cast<char>(c);
        p[1] = static_cast<char>(in[i + 1]);
        p += 2;
      } else {
        *p++ = kCp1251DefaultChar;
      }
      i += 2;
      continue;
    }
    // Any other character, read exactly as packet::DecodeText reads it.
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    char32_t cp = c & (0xFF >> (len + 1));
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char cc = in[i + k];
      ok = (cc & 0xC0) == 0x80;
      cp = cp << 6 | (cc & 0x3F);
    }
    if (!ok) {  // a stray or cut byte
      *p++ = kCp1251DefaultChar;
      ++i;
      continue;
    }
    i += len;
    const std::optional<std::uint8_t> byte = t.Byte(cp);
    if (!byte) {
      *p++ = kCp1251DefaultChar;
    } else if (*byte < 0x80) {
      put_ascii(static_cast<char>(*byte));
    } else {
      const Utf8Char& u = t.utf8[*byte];
      std::memcpy(p, u.bytes, sizeof u.bytes);  // fixed size: cheaper than len bytes
      p += u.len;
    }
  }
  if (n == 0) {
    *p++ = '"';
    *p++ = '"';
  } else if (quoted) {
    *p++ = '"';
  }
  return p;
}

template <typename T>
bool SameNumber(T value, std::string_view text) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)) == text;
}

// Whether `text`, a valid value of `kind` that reads as `value`, is already
// the form the packet writer gives `value` (so it can be copied as it is).
bool IsOwnForm(FieldKind kind, const Variant& value, std::string_view text) {
  switch (kind) {
    case FieldKind::kSmallInt:
    case FieldKind::kWord:
    case FieldKind::kInteger:
    case FieldKind::kAutoInc:
    case FieldKind::kLargeInt:
      if (value.kind() == Variant::Kind::kSmallInt) return SameNumber(value.small_int(), text);
      if (value.kind() == Variant::Kind::kInteger) return SameNumber(value.integer(), text);
      return false;
    case FieldKind::kFloat:
    case FieldKind::kCurrency:
      if (value.kind() == Variant::Kind::kDouble) return SameNumber(value.dbl(), text);
      if (value.kind() == Variant::Kind::kCurrency) return SameNumber(value.currency(), text);
      return false;
    case FieldKind::kBoolean: return text == (value.boolean() ? "TRUE" : "FALSE");
    case FieldKind::kDate: return text.size() == 10;  // YYYY-MM-DD, a valid day
    default: return false;
  }
}

}  // namespace

char* PacketCsvWriter::Reserve(std::size_t n) {
  if (capacity_ - size_ < n) {
    const std::size_t capacity = std::max(size_ + n, capacity_ * 2);
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(bigger.get(), buffer_.get(), size_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  }
  return buffer_.get() + size_;
}

void PacketCsvWriter::Append(std::string_view text) {
  char* p = Reserve(text.size());
  std::memcpy(p, text.data(), text.size());
  size_ += text.size();
}

std::string_view PacketCsvWriter::Rows(DataPacketReader& packet, const std::vector<std::size_t>& columns) {
  const std::vector<FieldDef>& fields = packet.fields();
  size_ = 0;
  values_.assign(fields.size(), {});
  std::vector<bool> selected(fields.size(), false);
  for (std::size_t column : columns) selected[column] = true;
  DataPacketReader::Value attribute;
  while (size_ < kPieceBytes && packet.NextRow()) {
    std::fill(values_.begin(), values_.end(), std::string_view());
    while (packet.NextValue(attribute)) values_[attribute.field] = attribute.text;
    // Values not written are still checked, as reading the packet would.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!selected[i] && values_[i].data() != nullptr && !IsTextKind(fields[i].kind)) packet.Decode(i, values_[i]);
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (k > 0) Append(",");
      const std::string_view text = values_[columns[k]];
      if (text.data() == nullptr) continue;  // null: nothing
      const FieldDef& field = fields[columns[k]];
      if (IsTextKind(field.kind)) {
        Commit(PutText(text.data(), text.size(), Reserve(2 * text.size() + 32)));
        continue;
      }
      const Variant decoded = packet.Decode(columns[k], text);
      if (IsOwnForm(field.kind, decoded, text)) {
        Append(text);  // numbers, dates and booleans hold no comma, quote or line end
      } else {
        Append(CsvField({ValueForm(field, decoded)}));
      }
    }
    Append("\n");
  }
  return {buffer_.get(), size_};
}

}  // namespace dravel::client
