#include "provider/packet_row_scanner.h"

#include <array>
#include <cstring>

#include "platform/text_runs.h"

namespace dravel::packet {
namespace {

constexpr std::string_view kRowOpen = "<ROW";
constexpr std::string_view kTail = "</ROWDATA></DATAPACKET>";

struct ByteClasses {
  std::array<bool, 256> name{};        // may stand in an attribute name
  std::array<bool, 256> name_start{};  // may begin one
};

// Names as XML reads them, less the colon (a namespace prefix is for the
// document reader to judge); bytes from 0x80 are parts of letters.
constexpr ByteClasses kClasses = [] {
  ByteClasses c;
  for (int b = 0; b < 256; ++b) {
    const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b >= 0x80;
    c.name_start[b] = letter;
    c.name[b] = letter || (b >= '0' && b <= '9') || b == '-' || b == '.';
  }
  return c;
}();

struct Entity {
  std::string_view text;  // after the '&'
  char byte;
};

// The escapes the packet writer uses, and the rest of XML's named ones.
constexpr Entity kEntities[] = {{"amp;", '&'}, {"quot;", '"'}, {"#13;", '\r'}, {"#10;", '\n'}, {"lt;", '<'},
                                {"gt;", '>'},  {"#9;", '\t'},  {"apos;", '\''}};

// The end of the run of bytes from `p` that need no care in attribute text.
const char* SkipPlain(const char* p, const char* end) { return runs::SkipToStop<'"', '&', '<'>(p, end); }

bool StartsWith(const char* p, const char* end, std::string_view text) {
  return static_cast<std::size_t>(end - p) >= text.size() && std::memcmp(p, text.data(), text.size()) == 0;
}

}  // namespace

PacketRowScanner::PacketRowScanner(std::string_view rows, const ParsedPacket& head)
    : p_(rows.data()), end_(rows.data() + rows.size()), head_(head) {}

PacketRowScanner::Step PacketRowScanner::Next(std::vector<RowValue>& out) {
  out.clear();
  if (!StartsWith(p_, end_, kRowOpen)) return End() ? Step::kEnd : Step::kOther;
  const char* const row = p_;
  p_ += kRowOpen.size();
  next_field_ = 0;
  for (;;) {
    if (p_ < end_ && *p_ == ' ') {
      ++p_;
      if (Attribute(out)) continue;
    } else if (StartsWith(p_, end_, "/>")) {
      p_ += 2;
      return Step::kRow;
    }
    p_ = row;  // the document reader takes this row on
    return Step::kOther;
  }
}

bool PacketRowScanner::Attribute(std::vector<RowValue>& out) {
  const char* name = p_;
  if (p_ == end_ || !kClasses.name_start[static_cast<unsigned char>(*p_)]) return false;
  while (p_ < end_ && kClasses.name[static_cast<unsigned char>(*p_)]) ++p_;
  const std::string_view tag(name, static_cast<std::size_t>(p_ - name));
  if (!StartsWith(p_, end_, "=\"")) return false;
  p_ += 2;
  std::size_t field = next_field_;
  if (field >= head_.tags.size() || head_.tags[field] != tag) {
    auto it = head_.field_of_tag.find(tag);
    if (it == head_.field_of_tag.end()) return false;
    field = it->second;
  }
  std::string_view text;
  if (!Value(text)) return false;
  out.push_back(RowValue{field, text});
  next_field_ = field + 1;
  return true;
}

// The attribute's text up to its closing quote, which it passes.
bool PacketRowScanner::Value(std::string_view& text) {
  const char* start = p_;
  p_ = SkipPlain(p_, end_);
  if (p_ == end_) return false;
  if (*p_ == '"') {
    text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }
  if (*p_ != '&') return false;
  if (!unescaped_) {
    unescaped_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(end_ - start));
    unescaped_end_ = unescaped_.get();
  }
  char* const first = unescaped_end_;
  char* w = first;
  for (;;) {
    std::memcpy(w, start, static_cast<std::size_t>(p_ - start));
    w += p_ - start;
    if (p_ == end_) return false;
    if (*p_ == '"') break;
    if (*p_ != '&') return false;
    ++p_;
    const Entity* found = nullptr;
    for (const Entity& e : kEntities) {
      if (StartsWith(p_, end_, e.text)) {
        found = &e;
        break;
      }
    }
    if (found == nullptr) return false;
    *w++ = found->byte;
    p_ += found->text.size();
    start = p_;
    p_ = SkipPlain(p_, end_);
  }
  ++p_;
  unescaped_end_ = w;
  text = std::string_view(first, static_cast<std::size_t>(w - first));
  return true;
}

bool PacketRowScanner::End() {
  if (!StartsWith(p_, end_, kTail)) return false;
  for (const char* q = p_ + kTail.size(); q < end_; ++q) {
    if (*q != ' ' && *q != '\t' && *q != '\r' && *q != '\n') return false;
  }
  return true;
}

}  // namespace dravel::packet
