// Eight bytes at a time: tests on a 64-bit word of text, for loops that look
// for the few bytes that need care and copy the runs between them whole.
#pragma once

#include <cstdint>
#include <cstring>

namespace dravel::words {

inline constexpr std::uint64_t kLowBits = 0x0101010101010101;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080;

inline std::uint64_t Load(const void* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Whether any of the eight bytes of `w` is `byte`.
inline bool HasByte(std::uint64_t w, unsigned char byte) {
  const std::uint64_t x = w ^ (kLowBits * byte);
  return ((x - kLowBits) & ~x & kHighBits) != 0;
}

// Whether any byte of `w` is below `n` (n <= 128).
inline bool HasLess(std::uint64_t w, unsigned char n) { return ((w - kLowBits * n) & ~w & kHighBits) != 0; }

// Whether any byte of `w` is 0x80 or above.
inline bool HasHigh(std::uint64_t w) { return (w & kHighBits) != 0; }

// Whether the eight bytes of `w` (as they lie in memory, little-endian) are
// four two-byte UTF-8 characters of U+0410..U+043F, U+0440..U+044F: the
// Russian letters А..я, which every Cyrillic code page holds.
inline bool IsFourRussianLetters(std::uint64_t w) {
  constexpr std::uint64_t kLanes = 0x0001000100010001;
  if ((w & (kLanes * 0xC0FE)) != kLanes * 0x80D0) return false;  // leads D0/D1, continuations 80..BF
  // D0 takes 90..BF (bits 4-5 of the continuation not both clear), D1 takes 80..8F.
  const std::uint64_t d1 = w & kLanes;
  const std::uint64_t high = (w >> 12) & (kLanes * 3);
  const std::uint64_t from_90 = (high | high >> 1) & kLanes;
  return (d1 ^ from_90) == kLanes;
}

// Copies the eight bytes at `in` to `out` when they are four Russian letters
// (which come out of every Windows-1251 round trip as they went in).
inline bool CopyFourRussianLetters(const unsigned char* in, char* out) {
  const std::uint64_t w = Load(in);
  if (!IsFourRussianLetters(w)) return false;
  std::memcpy(out, &w, sizeof w);
  return true;
}

// How many bytes of `w` are UTF-8 continuation bytes (10xxxxxx).
inline unsigned ContinuationBytes(std::uint64_t w) {
  const std::uint64_t marks = (w & ~(w << 1) & kHighBits) >> 7;
  return static_cast<unsigned>((marks * kLowBits) >> 56);
}

}  // namespace dravel::words
