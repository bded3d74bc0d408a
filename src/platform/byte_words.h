// Eight bytes at a time: questions asked of a 64-bit word of text at once.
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

// Whether any byte of `w` is 0x80 or above.
inline bool HasHigh(std::uint64_t w) { return (w & kHighBits) != 0; }

// How many bytes of `w` are UTF-8 continuation bytes (10xxxxxx).
inline unsigned ContinuationBytes(std::uint64_t w) {
  const std::uint64_t marks = (w & ~(w << 1) & kHighBits) >> 7;
  return static_cast<unsigned>((marks * kLowBits) >> 56);
}

}  // namespace dravel::words
