// The word tests against the same questions asked of each byte.
#include <gtest/gtest.h>

#include "platform/byte_words.h"

namespace dravel::words {
namespace {

// Every byte value in every place of a word among other bytes, high and low.
TEST(ByteWords, EveryByteInEveryPlace) {
  for (unsigned char filler : {'a', '\xD0', '\x80', '\x1F'}) {
    for (int b = 0; b < 0x100; ++b) {
      for (int place = 0; place < 8; ++place) {
        unsigned char bytes[8];
        for (unsigned char& c : bytes) c = filler;
        bytes[place] = static_cast<unsigned char>(b);
        const std::uint64_t w = Load(bytes);
        unsigned continuations = 0;
        bool high = false;
        for (unsigned char c : bytes) {
          continuations += (c & 0xC0) == 0x80;
          high |= c >= 0x80;
        }
        ASSERT_EQ(ContinuationBytes(w), continuations) << b << " " << place;
        ASSERT_EQ(HasHigh(w), high) << b << " " << place;
      }
    }
  }
}

}  // namespace
}  // namespace dravel::words
