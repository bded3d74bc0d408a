// The word tests against the same questions asked of each byte.
#include <gtest/gtest.h>

#include "platform/byte_words.h"

namespace dravel::words {
namespace {

bool FourRussianLettersOneByOne(const unsigned char* b) {
  for (int k = 0; k < 4; ++k) {
    const unsigned lead = b[2 * k], cont = b[2 * k + 1];
    if ((cont & 0xC0) != 0x80 || (lead != 0xD0 && lead != 0xD1)) return false;
    const unsigned cp = (lead & 0x1F) << 6 | (cont & 0x3F);
    if (cp < 0x410 || cp > 0x44F) return false;
  }
  return true;
}

// Every lead and following byte, in each of the four places of a word of
// Russian letters.
TEST(ByteWords, FourRussianLettersAndContinuationBytes) {
  int letters = 0;
  for (int lead = 0; lead < 0x100; ++lead) {
    for (int cont = 0; cont < 0x100; ++cont) {
      for (int place = 0; place < 4; ++place) {
        unsigned char b[8];
        for (int k = 0; k < 4; ++k) {
          b[2 * k] = 0xD0;
          b[2 * k + 1] = 0xB0;  // а
        }
        b[2 * place] = static_cast<unsigned char>(lead);
        b[2 * place + 1] = static_cast<unsigned char>(cont);
        const bool expected = FourRussianLettersOneByOne(b);
        letters += expected;
        ASSERT_EQ(IsFourRussianLetters(Load(b)), expected) << lead << " " << cont << " " << place;
        unsigned continuations = 0;
        for (unsigned char c : b) continuations += (c & 0xC0) == 0x80;
        ASSERT_EQ(ContinuationBytes(Load(b)), continuations) << lead << " " << cont;
      }
    }
  }
  EXPECT_EQ(letters, 4 * 64);  // А..я in every place
}

}  // namespace
}  // namespace dravel::words
