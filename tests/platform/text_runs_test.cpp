// The block-at-a-time runs against the same questions asked of each byte,
// with the odd byte in every place of a block and texts ending anywhere.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text_runs.h"

namespace dravel::runs {
namespace {

bool IsStopOneByOne(unsigned char c) { return c < 0x20 || c == ',' || c == '"'; }

// The run as its definition reads: ASCII but the stops, and the two-byte
// UTF-8 of U+0410..U+044F, U+0401, U+0451, « and ».
std::size_t LetterRunOneByOne(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (IsStopOneByOne(c)) break;
      ++i;
      continue;
    }
    if (i + 1 == text.size()) break;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (c < 0xC0 || c >= 0xE0 || (next & 0xC0) != 0x80) break;
    const unsigned cp = (c & 0x1F) << 6 | (next & 0x3F);
    if (!((cp >= 0x410 && cp <= 0x44F) || cp == 0x401 || cp == 0x451 || cp == 0xAB || cp == 0xBB)) break;
    i += 2;
  }
  return i;
}

// Copies with room for exactly what the function may write, the rest of the
// buffer a fence that must stay untouched.
std::size_t CopyChecked(const std::string& text) {
  char out[128];
  const std::size_t size = text.size() + 16 + 8;
  if (size > sizeof out) ADD_FAILURE() << "a text too long for the test's buffer";
  std::memset(out, '#', size);
  const std::size_t run =
      CopyLetterRun<',', '"'>(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  EXPECT_LE(run, text.size());
  EXPECT_EQ(std::memcmp(out, text.data(), run), 0);
  for (std::size_t k = run + 16; k < size; ++k) EXPECT_EQ(out[k], '#') << "written past the room at " << k;
  return run;
}

std::string Letters(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "\xD0\xB0";  // а
  return out;
}

// Every pair of bytes after runs of every length, the text ending right
// after the pair or going on past the next block.
TEST(TextRuns, LetterRunOfEveryPairInEveryPlace) {
  for (std::size_t before : {0, 1, 7, 14, 15, 16, 31}) {
    for (const std::string& after : {std::string(), std::string("\xD1\x8F yz ", 6) + Letters(12)}) {
      std::string text = std::string(before, 'x') + "??" + after;
      for (int lead = 0; lead < 0x100; ++lead) {
        for (int next = 0; next < 0x100; ++next) {
          text[before] = static_cast<char>(lead);
          text[before + 1] = static_cast<char>(next);
          ASSERT_EQ(CopyChecked(text), LetterRunOneByOne(text)) << before << " " << lead << " " << next;
        }
      }
    }
  }
}

TEST(TextRuns, LetterRunsOfEveryLength) {
  for (std::size_t letters = 0; letters <= 40; ++letters) {
    for (const char* end : {"", ",", "\xD1", "\xD1\x90", "\t", "\xC2\xAB", "\xC2", "\xC2\xA0", "z"}) {
      for (std::size_t ascii : {0, 1, 5}) {
        const std::string text = std::string(ascii, 'q') + Letters(letters) + end;
        ASSERT_EQ(CopyChecked(text), LetterRunOneByOne(text)) << letters << " " << end << " " << ascii;
      }
    }
  }
}

TEST(TextRuns, SkipToStopFindsTheFirstStop) {
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t place = 0; place <= size; ++place) {
      for (int b = 0; b < 0x100; ++b) {
        std::string text(size, '\xD0');  // bytes from 0x80 on never stop a run
        if (place < size) text[place] = static_cast<char>(b);
        const char* end = text.data() + text.size();
        std::size_t expected = size;
        if (place < size && IsStopOneByOne(static_cast<unsigned char>(b))) expected = place;
        const char* stop = SkipToStop<',', '"'>(text.data(), end);
        ASSERT_EQ(stop - text.data(), static_cast<std::ptrdiff_t>(expected)) << size << " " << place << " " << b;
      }
    }
  }
}

}  // namespace
}  // namespace dravel::runs
