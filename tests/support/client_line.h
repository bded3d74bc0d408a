// The line protocol between ClientProcess and the harness client program.
//
// The test writes one command a line; the client answers each with one line:
//   names                        ok <number of provider names>
//   request <provider> <text>    ok <kind of the answer, Variant::Kind as a number>
//   fetch <provider> <count>     ok <records delivered>
//   execute <provider>           ok
//   quit (or end of input)       the client lets go of its object, shuts its ORB down and exits 0
// A call that fails is answered "fail <exception name> <minor> <yes|no>".
// At start the client answers "ready" once its server object exists.
// Texts (Windows-1251 bytes) travel as "x" followed by their bytes in hex, so
// that any byte, and the empty text, fit in one word.
#pragma once

#include <string>

namespace dravel::test_support {

inline std::string EncodeWord(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string word = "x";
  for (unsigned char c : bytes) {
    word += kDigits[c >> 4];
    word += kDigits[c & 15];
  }
  return word;
}

// REQUIRES: `word` was made by EncodeWord.
inline std::string DecodeWord(const std::string& word) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string bytes;
  for (std::size_t i = 1; i + 1 < word.size(); i += 2) {
    bytes += static_cast<char>(digit(word[i]) * 16 + digit(word[i + 1]));
  }
  return bytes;
}

}  // namespace dravel::test_support
