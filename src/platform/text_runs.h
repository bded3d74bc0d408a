// Sixteen bytes at a time: the runs of text that pass through as they are,
// for loops that copy such runs whole and take the few bytes between them
// one by one. SSE2 (every x86-64) where the compiler has it; byte by byte
// elsewhere, with the same results.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dravel::runs {

// Whether `c` ends a run: a control byte (below 0x20) or one of `Stops`,
// which are ASCII.
template <char... Stops>
constexpr bool IsStop(unsigned char c) {
  return c < 0x20 || ((c == static_cast<unsigned char>(Stops)) || ...);
}

// Whether the two bytes are, in UTF-8, a Russian letter (А..я, U+0410..U+044F,
// Ё or ё) or one of the quotation marks « and », the two-byte characters of
// most Russian text. Windows-1251 holds them all, and their UTF-8 is the
// UTF-8 of their Windows-1251 byte.
constexpr bool IsRussianTwoByte(unsigned char lead, unsigned char next) {
  if (lead == 0xD0) return (next >= 0x90 && next <= 0xBF) || next == 0x81;
  if (lead == 0xD1) return (next >= 0x80 && next <= 0x8F) || next == 0x91;
  if (lead == 0xC2) return next == 0xAB || next == 0xBB;
  return false;
}

#if defined(__SSE2__)
namespace internal {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline unsigned Mask(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
inline __m128i Is(__m128i bytes, unsigned char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
}

// The `n` bytes at `p` (n < 16), then 'a' up to 16.
inline __m128i LoadShort(const unsigned char* p, std::size_t n) {
  unsigned char block[16];
  std::memset(block, 'a', sizeof block);
  // Two copies of a fixed size that overlap: no call for a few bytes.
  if (n >= 8) {
    std::memcpy(block, p, 8);
    std::memcpy(block + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(block, p, 4);
    std::memcpy(block + n - 4, p + n - 4, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) block[k] = p[k];
  }
  return Load(block);
}

// Bit k set where byte k of the block is a stop.
template <char... Stops>
[[gnu::always_inline]] inline unsigned StopBits(__m128i b) {
  // Below 0x20 as unsigned bytes: min(b, 0x1F) == b.
  __m128i stops = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b);
  ((stops = _mm_or_si128(stops, Is(b, static_cast<unsigned char>(Stops)))), ...);
  return Mask(stops);
}

// Bit k set where a run of ASCII (no stop) and IsRussianTwoByte characters
// cannot take the character at byte k on: a stop, a byte that is neither
// ASCII nor part of such a character, or a lead whose character does not end
// in the block. Bits are set at characters' first bytes only, so a run ends
// between characters.
template <char... Stops>
[[gnu::always_inline]] inline unsigned LetterRunEnds(__m128i b) {
  const unsigned high = Mask(b);
  if (high == 0) return StopBits<Stops...>(b);  // ASCII alone
  const unsigned d0 = Mask(Is(b, 0xD0));
  const unsigned d1 = Mask(Is(b, 0xD1));
  const unsigned c2 = Mask(Is(b, 0xC2));
  const unsigned lead = d0 | d1 | c2;
  const unsigned next = Mask(_mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xC0))),
                                            _mm_set1_epi8(static_cast<char>(0x80))));
  // 80..8F: as signed bytes, below 0x90's -112.
  const unsigned below_90 = Mask(_mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(0x90))));
  const unsigned is_81 = Mask(Is(b, 0x81));
  const unsigned is_91 = Mask(Is(b, 0x91));
  const unsigned quotes = Mask(_mm_or_si128(Is(b, 0xAB), Is(b, 0xBB)));
  // The second bytes that make no letter: D0 80..8F but Ё; D1 90..BF but ё;
  // C2 anything but « and ».
  const unsigned wrong =
      next & (((d0 << 1) & below_90 & ~is_81) | ((d1 << 1) & ~below_90 & ~is_91) | ((c2 << 1) & ~quotes));
  return StopBits<Stops...>(b) | (high & ~(lead | next)) | (next & ~(lead << 1)) | (lead & ~(next >> 1)) |
         (wrong >> 1);
}

}  // namespace internal
#endif

// The first byte from `p` on that is a stop, or `end`. Bytes from 0x80 on
// never stop a run.
template <char... Stops>
const char* SkipToStop(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const unsigned stops = internal::StopBits<Stops...>(internal::Load(p));
    if (stops != 0) return p + std::countr_zero(stops);
  }
#endif
  while (p < end && !IsStop<Stops...>(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Copies the run at the start of the `n` bytes at `in` to `out` and returns
// its length: whole characters, each ASCII but a stop, or IsRussianTwoByte.
// May write up to 16 bytes past the run's end in `out`; REQUIRES room there.
template <char... Stops>
std::size_t CopyLetterRun(const unsigned char* in, std::size_t n, char* out) {
#if defined(__SSE2__)
  std::size_t i = 0;
  while (i + 16 <= n) {
    const __m128i block = internal::Load(in + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
    const unsigned ends = internal::LetterRunEnds<Stops...>(block);
    if (ends == 0) {
      i += 16;
    } else if (ends == 0x8000 && ((in[i + 15] & 0xFE) == 0xD0 || in[i + 15] == 0xC2)) {
      i += 15;  // a character across the blocks' border: the next block takes it
    } else {
      return i + std::countr_zero(ends);
    }
  }
  if (i == n) return n;
  if (n >= 16) {
    // The text's last 16 bytes, the first of them taken already: a block
    // that ends where the text does. Its store writes those first bytes
    // again as they were.
    const std::size_t from = n - 16;
    const __m128i block = internal::Load(in + from);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + from), block);
    const unsigned ends = internal::LetterRunEnds<Stops...>(block) >> (i - from);
    return ends == 0 ? n : i + std::countr_zero(ends);
  }
  // A short text in a block of its own, padded with a plain byte: the text
  // may end where memory does.
  const __m128i block = internal::LoadShort(in, n);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
  return std::countr_zero(internal::LetterRunEnds<Stops...>(block) | (~0u << n));
#else
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = in[i];
    if (c < 0x80 && !IsStop<Stops...>(c)) {
      out[i] = static_cast<char>(c);
      i += 1;
    } else if (i + 1 < n && IsRussianTwoByte(c, in[i + 1])) {
      out[i] = static_cast<char>(c);
      out[i + 1] = static_cast<char>(in[i + 1]);
      i += 2;
    } else {
      break;
    }
  }
  return i;
#endif
}

}  // namespace dravel::runs
